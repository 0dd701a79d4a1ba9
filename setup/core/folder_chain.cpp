#include "setup/core/folder_chain.h"

#include "text/strings.h"

DirChainResult CreateDirectoryChain(const char* path, MakeFolderFn makeFolder, void* context) {
    DirChainResult r = makeFolder(context, path);
    if (r == DIRCHAIN_OK) return DIRCHAIN_OK;
    if (r != DIRCHAIN_PARENT_MISSING) return DIRCHAIN_FAILED;

    char parent[PATH_CAPACITY];
    CopyBounded(parent, path, PATH_CAPACITY);
    StripLastComponent(parent);
    // A drive root (or less) that is missing cannot be created.
    if (TextLength(parent) < 4) return DIRCHAIN_FAILED;
    // The parent is strictly shorter than path, so the recursion ends.
    r = CreateDirectoryChain(parent, makeFolder, context);
    if (r != DIRCHAIN_OK) return r;
    return makeFolder(context, path) == DIRCHAIN_OK ? DIRCHAIN_OK : DIRCHAIN_LAST_FAILED;
}
