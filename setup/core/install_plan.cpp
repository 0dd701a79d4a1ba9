#include "setup/core/install_plan.h"

#include <cstring>

#include "setup/core/name_rules.h"
#include "setup/core/state.h"
#include "setup/core/temporary_names.h"

namespace {

// A code of this many characters or more is no language code.
constexpr uint32_t MAX_CODE_LENGTH = 4;
// Main program and INF tests apply only to names longer than this.
constexpr uint32_t SHORTEST_TESTED_NAME = 4;

}  // namespace

void SetEditionCode(InstallChoices* choices, EditionCode code) {
    for (int i = 0; i < 3; ++i) choices->editionCode[i] = char((code >> (8 * i)) & 0xFF);
    choices->editionCode[3] = 0;  // at most three characters, always terminated
}

bool IsLanguageUnticked(const InstallChoices* choices, LanguageCode code) {
    for (uint32_t i = 0; i < choices->uncheckedCount; ++i)
        if (choices->uncheckedLanguages[i] == code) return true;
    return false;
}

bool PassesEditionFilter(const InstallChoices* choices, const char* name, const char** examined) {
    const char* backslash = FindSeparator(name);  // names come with '\\' only
    if (!backslash) {
        *examined = name;
        return true;  // top-level entries belong to every edition
    }
    // Only entries directly in the edition's folder pass: the folder of
    // 'xp\sub\a.txt' is 'xp\sub', which never equals a code.
    char folder[PATH_CAPACITY];
    CopyBounded(folder, name, PATH_CAPACITY);
    StripLastComponent(folder);
    if (!EqualsIgnoreCase(folder, choices->editionCode)) return false;
    *examined = backslash + 1;
    return true;
}

LanguageCode EntryLanguage(const SetupState* state, const char* examined) {
    // Whatever stands in front of the "_" is not compared with the base
    // name: 'Help_de.chm' follows the DE item like 'Prog_de.chm'.
    uint32_t base = TextLength(state->languageBaseName);
    if (TextLength(examined) <= base || examined[base] != '_') return 0;
    char code[PATH_CAPACITY];
    CopyBounded(code, examined + base + 1, PATH_CAPACITY);
    char* dot = strchr(code, '.');
    if (dot) *dot = 0;
    if (TextLength(code) > MAX_CODE_LENGTH) return 0;  // 'Prog_longer.txt'
    UpperCaseAscii(code);
    return PackCode(code, MAX_CODE_LENGTH);
}

bool IsMainProgramCandidate(const char* namePart) {
    return TextLength(namePart) > SHORTEST_TESTED_NAME && (namePart[0] == 'K' || namePart[0] == 'k') &&
           EndsWithIgnoreCase(namePart, ".EXE");
}

EntryPlan PlanInstallEntry(const SetupState* state, const InstallChoices* choices, const char* name, char* targetPath) {
    EntryPlan plan = {PLAN_SKIP, MAIN_PROGRAM_NONE, 0};
    const char* examined = nullptr;
    if (!PassesEditionFilter(choices, name, &examined)) return plan;
    plan.language = EntryLanguage(state, examined);
    if (plan.language && IsLanguageUnticked(choices, plan.language)) return plan;
    const char* namePart = name + NamePartOffset(name);
    // An empty name part would make the destination folder itself the
    // target, "." or ".." a folder next to it; a device name opens the
    // device, and Windows drops a trailing dot or blank, so that 'a.txt.'
    // would overwrite 'a.txt'. None of them is a file to write.
    if (CheckNamePart(namePart, TextLength(namePart)) != NAMEPART_OK) return plan;
    // A name of the run's own temporary files: a later run would take the
    // file for a leftover and delete it.
    if (IsInstallLeftoverName(namePart)) return plan;
    CopyBounded(targetPath, choices->destination, PATH_CAPACITY);
    if (AppendPathPart(targetPath, namePart, PATH_CAPACITY) != APPEND_OK) {
        plan.decision = PLAN_TOO_LONG;
        return plan;
    }
    const bool tested = TextLength(namePart) > SHORTEST_TESTED_NAME;
    if (tested && EndsWithIgnoreCase(namePart, ".INF")) return plan;  // INF files are never installed
    plan.decision = PLAN_INSTALL;
    if (IsMainProgramCandidate(namePart))
        plan.mainProgram = namePart[0] == 'K' ? MAIN_PROGRAM_ALWAYS : MAIN_PROGRAM_IF_NONE;
    return plan;
}

void TakeMainProgram(char* mainProgram, MainProgramClaim claim, const char* targetPath) {
    // "K" always wins (the last one met); "k" only while nothing is known.
    if (claim == MAIN_PROGRAM_ALWAYS || (claim == MAIN_PROGRAM_IF_NONE && !mainProgram[0]))
        CopyBounded(mainProgram, targetPath, PATH_CAPACITY);
}

uint64_t SpaceForFile(uint32_t size) {
    const uint64_t clusters = (uint64_t{size} + INSTALL_CLUSTER_BYTES - 1) / INSTALL_CLUSTER_BYTES;
    return (clusters ? clusters : 1) * INSTALL_CLUSTER_BYTES;
}
