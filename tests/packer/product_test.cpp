// The product folder: stored names, archive order, and the warnings the
// setup program's own rules give for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pack_support.h"
#include "packer/product.h"
#include "packer/stored_names.h"

namespace fs = std::filesystem;

TEST(StoredNames, RelativePathsBecomeBackslashedWindows1252) {
    struct Case {
        const char* utf8Path;
        NameProblem problem;
        const char* stored;
    };
    // One character over the limit; the check after the loop shows that 259 still fit. The string
    // must outlive the table, which keeps only its c_str().
    const std::string longName(260, 'a');
    // Paths are given in UTF-8 and expected in Windows-1252: the euro sign, three bytes in UTF-8,
    // becomes the single byte 80. Device names count in any folder and with an extension, so
    // docs/nul.txt is refused, while COM10 is no device and fits.
    const Case cases[] = {
        {"a.txt", NAME_FITS, "a.txt"},
        {"xp/sub/Kedit.exe", NAME_FITS, "xp\\sub\\Kedit.exe"},
        {"Caf\xC3\xA9.txt", NAME_FITS, "Caf\xE9.txt"},
        {"\xE2\x82\xAC"
         "uro \xC5\x93.txt",
         NAME_FITS, "\x80uro \x9C.txt"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", NAME_NOT_IN_CODE_PAGE, ""},
        {"a:b.txt", NAME_FORBIDDEN_CHARACTER, ""},
        {"why?.txt", NAME_FORBIDDEN_CHARACTER, ""},
        {"tab\there.txt", NAME_FORBIDDEN_CHARACTER, ""},
        {"docs/nul.txt", NAME_DEVICE, ""},
        {"COM1", NAME_DEVICE, ""},
        {"COM10.txt", NAME_FITS, "COM10.txt"},
        {"LPT\xC2\xB9.log", NAME_DEVICE, ""},  // superscript one
        {longName.c_str(), NAME_TOO_LONG, ""},
    };
    for (const Case& c : cases) {
        std::string stored, offending;
        EXPECT_EQ(StoredNameFor(fs::u8path(c.utf8Path), &stored, &offending), c.problem) << c.utf8Path;
        // stored is compared only for names that fit; for the others the problem code is all that
        // is checked.
        if (c.problem == NAME_FITS) {
            EXPECT_EQ(stored, c.stored);
        }
    }
    std::string stored, offending;
    const std::string fits(259, 'b');
    EXPECT_EQ(StoredNameFor(fs::u8path(fits), &stored, &offending), NAME_FITS);
#ifndef _WIN32
    // The byte FF occurs nowhere in UTF-8. Outside Windows a path holds plain bytes, so such a
    // name can really exist there.
    EXPECT_EQ(StoredNameFor(fs::path("bad\xFF.txt"), &stored, &offending), NAME_NOT_UNICODE);
#endif
}

TEST(ProductOrder, DescriptorsFirstThenByFolderAndExtension) {
    const char* const given[] = {"xp\\Kedit.exe", "readme.txt", "Edit_DE.LNG",      "FILE_ID.DIZ", "9x\\Kedit.exe",
                                 "setup.inf",     "a.dll",      "Edit_US.LNG",      "b.DLL",       "xp\\Edit_IT.lng",
                                 "UnInst.exe",    "xp\\a.dll",  "docs\\FILE_ID.DIZ"};
    // INF files come first, then the top FILE_ID.DIZ, then language files, even one in a folder or
    // with a lower-case extension. The rest of the top follows by extension, regardless of case
    // (a.dll, b.DLL, UnInst.exe, readme.txt), then folder by folder. The FILE_ID.DIZ in docs is
    // sorted like an ordinary file.
    const char* const want[] = {
        "setup.inf",  "FILE_ID.DIZ", "Edit_DE.LNG",   "Edit_US.LNG",       "xp\\Edit_IT.lng", "a.dll",        "b.DLL",
        "UnInst.exe", "readme.txt",  "9x\\Kedit.exe", "docs\\FILE_ID.DIZ", "xp\\a.dll",       "xp\\Kedit.exe"};
    std::vector<ProductFile> files;
    for (const char* name : given) files.push_back({fs::path(), name, 0, 0, 0x20});
    OrderEntries(&files);
    // Has to be an ASSERT: the loop below indexes want by the position in files.
    ASSERT_EQ(files.size(), sizeof want / sizeof want[0]);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i].storedName, want[i]) << i;
}

TEST(ProductOrder, IncompressibleFilesBeforeTheOthersButDescriptorsKeepTheirPlace) {
    struct Given {
        const char* name;
        bool incompressible;
    };
    const Given given[] = {{"a.txt", false},       {"Edit_DE.LNG", true}, {"xp\\photo.jpg", true},
                           {"Edit_US.LNG", false}, {"b.zip", true},       {"setup.inf", false}};
    // Edit_DE.LNG is marked incompressible but stays among the language files. Of the others,
    // b.zip and xp\photo.jpg go ahead of a.txt, so the mark outweighs the folder: a file in xp
    // comes before one at the top.
    const char* const want[] = {"setup.inf", "Edit_DE.LNG", "Edit_US.LNG", "b.zip", "xp\\photo.jpg", "a.txt"};
    std::vector<ProductFile> files;
    for (const Given& g : given) {
        files.push_back({fs::path(), g.name, 0, 0, 0x20});
        files.back().incompressible = g.incompressible;
    }
    OrderEntries(&files);
    ASSERT_EQ(files.size(), sizeof want / sizeof want[0]);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i].storedName, want[i]) << i;
}

namespace {

// A product as plain text before it reaches the disk. The names are unique, which Without relies
// on and With preserves.
struct Product {
    std::vector<std::pair<std::string, std::string>> files;  // stored name, text
};

// A product with nothing to warn about; cases change it.
Product GoodProduct() {
    // The two Kedit.exe do not collide because each belongs to another edition, and the files at
    // the top serve both editions. That is why taking away one file at the top, such as
    // UnInst.exe, can give a warning for each edition.
    return {{{"SAMPLE.INF", "[Product]\r\nID=SED\r\nGroup=Sample Editor\r\nClass=SampleEdit\r\n"},
             {"FILE_ID.DIZ", "Sample Editor Version 3.0 (build 7)\r\n"},
             {"Edit_US.LNG", "[Names]\r\nLanguage=English\r\n"},
             {"Edit_DE.LNG", "[Names]\r\nLanguage=Deutsch\r\n"},
             {"UnInst.exe", "MZ uninstaller"},
             {"readme.txt", "read me"},
             {"9x\\Kedit.exe", "MZ 9x"},
             {"xp\\Kedit.exe", "MZ xp"}}};
}

// The product written into dir, scanned.
ProductScan ScanOf(const TempDir& dir, const Product& product) {
    // The names are UTF-8 here, and their backslashes are turned into separators the file system
    // knows on every platform. Parent folders are made as needed, so a name like xp\sub\deep.dll
    // needs no preparation.
    for (const auto& f : product.files) {
        std::string p = f.first;
        for (char& c : p)
            if (c == '\\') c = '/';
        const fs::path path = dir.path() / fs::u8path(p);
        fs::create_directories(path.parent_path());
        WritePath(path, BytesOf(f.second));
    }
    ProductScan scan;
    ScanProduct(dir.path(), TimeSource{}, &scan);
    return scan;
}

// The product must scan without errors first, so a case whose product is refused outright fails
// here rather than passing for want of warnings. The temporary folder lives until CheckProduct has
// returned.
std::vector<std::string> WarningsFor(const Product& product) {
    TempDir dir;
    const ProductScan scan = ScanOf(dir, product);
    EXPECT_TRUE(scan.errors.empty());
    return CheckProduct(scan.files);
}

// Works on its own copy, so calls can be nested around GoodProduct. The name must match exactly,
// including case; an unknown name leaves the product as it was.
Product Without(Product p, const std::string& name) {
    for (size_t i = 0; i < p.files.size(); ++i)
        if (p.files[i].first == name) p.files.erase(p.files.begin() + static_cast<std::ptrdiff_t>(i));
    return p;
}

// Replaces a file of the same name instead of adding a second one. The new file goes to the end of
// the list.
Product With(Product p, const std::string& name, const std::string& text) {
    p = Without(p, name);
    p.files.push_back({name, text});
    return p;
}

// UTF-16LE with its byte-order mark, from UTF-8.
std::string Utf16(const std::string& utf8) {
    std::vector<uint32_t> codes;
    EXPECT_TRUE(Utf8CodePoints(utf8, &codes));
    std::string out("\xFF\xFE", 2);
    // Writes each code point as two bytes, low byte first: U+0141 becomes 41 01. There are no
    // surrogate pairs, so the text must stay at or below U+FFFF.
    for (uint32_t c : codes) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

}  // namespace

TEST(ProductChecks, WarningsFollowTheSetupRules) {
    // Each product is GoodProduct with as little changed as the rule needs, so a warning can be
    // traced to that change. An empty list of expected parts means that no warning at all may
    // appear.
    struct Case {
        const char* what;
        Product product;
        std::vector<const char*> expected;  // a part of each warning wanted, in order
    };
    // "ID=" is found wherever it stands first, even inside "GUID=7", and not when a blank comes
    // before the "=". The padding of 70000 characters exceeds the 65536 that are read: behind it
    // the keys are lost, before it they still count. In UTF-8 "ç" is C3 A7, which Windows-1252
    // shows as "Ã§". The literal after \xE7 is split because the "a" that follows would be read as
    // another hex digit, and the UTF-16 text needs an explicit length because it contains zero
    // bytes.
    const Case cases[] = {
        {"good product", GoodProduct(), {}},
        {"no description", Without(GoodProduct(), "FILE_ID.DIZ"), {"no FILE_ID.DIZ"}},
        {"description in a folder",
         With(Without(GoodProduct(), "FILE_ID.DIZ"), "docs\\FILE_ID.DIZ", "X Version 1"),
         {"'docs\\FILE_ID.DIZ' is not read there", "never installed"}},
        {"description without a name", With(GoodProduct(), "FILE_ID.DIZ", "\r\nSample"), {"gives no product name"}},
        // Before, unwarned: a caption with a trailing blank and no version.
        {"description without a version",
         With(GoodProduct(), "FILE_ID.DIZ", "Sample Editor 3.0\r\n"),
         {"FILE_ID.DIZ: its first line has no \" Version \": the setup's caption reads \"Setup Sample Editor 3.0 \" "
          "and the uninstall entry shows no version"}},
        {"ID key not followed by =",
         With(GoodProduct(), "SAMPLE.INF", "Group=Sample\r\nID =SED\r\n"),
         {"has no \"ID\""}},
        {"ID found inside GUID",
         With(GoodProduct(), "SAMPLE.INF", "GUID=7\r\nGroup=Sample\r\nID=SED\r\n"),
         {"reads \"ID\" from 'GUID=7'"}},
        {"no Group key", With(GoodProduct(), "SAMPLE.INF", "ID=SED\r\n"), {"has no \"Group\""}},
        {"ID too long", With(GoodProduct(), "SAMPLE.INF", "ID=SEDX\r\nGroup=S\r\n"), {"cut to its first 3"}},
        {"no INF", Without(GoodProduct(), "SAMPLE.INF"), {"no INF file"}},
        // The setup keeps at most 64 KiB of a descriptor; the play reads as much.
        {"INF larger than the setup keeps",
         With(GoodProduct(), "SAMPLE.INF", "ID=SED\r\nGroup=Sample\r\n" + std::string(70000, ';')),
         {"'SAMPLE.INF' is larger than 65536 bytes: the setup reads only that much of it"}},
        {"keys behind what the setup keeps",
         With(GoodProduct(), "SAMPLE.INF", std::string(70000, ';') + "\r\nID=SED\r\nGroup=Sample\r\n"),
         {"larger than 65536 bytes", "has no \"ID\"", "has no \"Group\""}},
        {"two INF files", With(GoodProduct(), "xp\\more.inf", "ID=A\r\nGroup=B\r\n"), {"several INF files"}},
        {"edition without main program",
         With(Without(GoodProduct(), "9x\\Kedit.exe"), "9x\\other.exe", "MZ"),
         {"Classic (9x) edition has no main program"}},
        {"main program at the top serves both",
         With(Without(Without(GoodProduct(), "9x\\Kedit.exe"), "xp\\Kedit.exe"), "kview.exe", "MZ"),
         {}},
        {"one edition folder missing",
         Without(GoodProduct(), "9x\\Kedit.exe"),
         {"no folder '9x'", "Classic (9x) edition has no main program"}},
        {"no uninstaller",
         Without(GoodProduct(), "UnInst.exe"),
         {"Classic (9x) edition installs no UnInst.exe", "XP edition installs no UnInst.exe"}},
        {"uninstaller in one edition only",
         With(Without(GoodProduct(), "UnInst.exe"), "xp\\uninst.EXE", "MZ"),
         {"Classic (9x) edition installs no UnInst.exe"}},
        {"language files with two base names",
         With(GoodProduct(), "Other_IT.LNG", "[Names]\r\nLanguage=Italiano\r\n"),
         {"'Other_IT.LNG'"}},
        {"language file without a language line",
         With(GoodProduct(), "Edit_IT.LNG", "[Names]\r\nName=Italiano\r\n"),
         {"offers no language"}},
        {"name parts collide in an edition",
         With(GoodProduct(), "xp\\readme.txt", "other"),
         {"'readme.txt' and 'xp\\readme.txt' are installed to the same file"}},
        {"file never installed", With(GoodProduct(), "xp\\sub\\deep.dll", "MZ"), {"never installed"}},
        {"folders that are no edition folders",
         With(With(Without(Without(GoodProduct(), "9x\\Kedit.exe"), "xp\\Kedit.exe"), "Standard\\Kedit.exe", "MZ"),
              "Pro\\Kedit.exe", "MZ"),
         {"the product has no main program",
          "'Pro', 'Standard' are no edition folders: the setup knows only '9x' (Classic-Edition (Windows 9x/ME)) "
          "and 'xp' (XP-Edition)"}},
        // Language files are read as Windows-1252, or as UTF-16 after FF FE.
        {"Windows-1252 language file",
         With(GoodProduct(), "Edit_FR.LNG",
              "[Names]\r\nLanguage=Fran\xE7"
              "ais\r\n"),
         {}},
        {"UTF-8 language file",
         With(GoodProduct(), "Edit_FR.LNG", "[Names]\r\nLanguage=Français\r\n"),
         {"is UTF-8: the setup reads language files as Windows-1252, so its list shows 'FranÃ§ais' for 'Français'"}},
        {"UTF-8 beyond the display name",
         With(GoodProduct(), "Edit_FR.LNG", "[Names]\r\nLanguage=French\r\nSave=Enregistrer ça\r\n"),
         {"its non-ASCII characters come out wrong"}},
        {"UTF-8 with a byte-order mark",
         With(GoodProduct(), "Edit_FR.LNG", "\xEF\xBB\xBF[Names]\r\nLanguage=French\r\n"),
         {"is UTF-8 with a byte-order mark: the setup does not read it"}},
        {"UTF-16 big-endian",
         With(GoodProduct(), "Edit_FR.LNG", std::string("\xFE\xFF\0[\0N", 6)),
         {"is UTF-16 big-endian"}},
        {"UTF-16 within the code page",
         With(GoodProduct(), "Edit_ES.LNG", Utf16("[Names]\r\nLanguage=Español\r\n")),
         {}},
        {"UTF-16 beyond the code page",
         With(GoodProduct(), "Edit_PL.LNG", Utf16("[Names]\r\nLanguage=Polski (Łódź)\r\n")),
         {"holds characters outside Windows-1252 ('Ł', 'ź')"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> warnings = WarningsFor(c.product);
        std::string all;
        for (const std::string& w : warnings) all += "\n  " + w;
        // The count is exact, so a surplus warning fails the case as much as a missing one. It
        // also keeps the index into expected within range, and leaving the test here prints all
        // the warnings at once.
        ASSERT_EQ(warnings.size(), c.expected.size()) << all;
        for (size_t i = 0; i < warnings.size(); ++i)
            EXPECT_NE(warnings[i].find(c.expected[i]), std::string::npos) << all;
    }
}

TEST(ProductScan, RefusesAGroupOrIdTheSetupCannotUse) {
    struct Case {
        const char* what;
        Product product;
        const char* error;  // a part of the one error wanted; "" for none
    };
    // Replaces the whole INF, so a case has just the keys it spells out; without a Group line the
    // group has to come from elsewhere.
    const auto inf = [](const std::string& text) { return With(GoodProduct(), "SAMPLE.INF", text); };
    // Without a Group the product name from FILE_ID.DIZ takes its place and must meet the same
    // rules, hence the refusal of "Acme: Notes". The vendor of 32 characters is one over the limit
    // of 31. A K*.exe at the top is installed with both editions and so competes with the main
    // program of each: ktool.exe first clashes with 9x\Kedit.exe. Only programs count, so Kzip.dll
    // passes.
    const Case cases[] = {
        {"plain group", inf("ID=SED\r\nGroup=Sample Editor\r\n"), ""},
        // Before, it was packed: its uninstall key is no entry Windows lists,
        // and the desktop link "Vendor\Sample.lnk" could not be made.
        {"nested group", inf("ID=SED\r\nGroup=Vendor\\Sample\r\n"), "group name 'Vendor\\Sample'"},
        {"nested group with a slash", inf("ID=SED\r\nGroup=Vendor/Sample\r\n"), "has a separator"},
        {"parent parts", inf("ID=SED\r\nGroup=..\\..\\Windows\r\n"), "group name '..\\..\\Windows'"},
        {"drive", inf("ID=SED\r\nGroup=C:\\Evil\r\n"), "a drive"},
        {"leading separator", inf("ID=SED\r\nGroup=\\Sample\r\n"), "an empty"},
        {"device", inf("ID=SED\r\nGroup=Vendor\\AUX\r\n"), "device name"},
        {"product name as group", With(inf("ID=SED\r\n"), "FILE_ID.DIZ", "Acme: Notes Version 1.0\r\n"),
         "group name 'Acme: Notes'"},
        {"id", inf("ID=a\\b\r\nGroup=Sample\r\n"), "product ID 'a\\b'"},
        // The vendor names the install location's key below Software.
        {"vendor", inf("ID=SED\r\nGroup=Sample\r\nVendor=Harbor Works\r\n"), ""},
        {"nested vendor", inf("ID=SED\r\nGroup=Sample\r\nVendor=Harbor\\Works\r\n"),
         "the vendor 'Harbor\\Works' (INF \"Vendor\", one key below HKEY_CURRENT_USER\\Software) has a drive, a "
         "control character or one of"},
        {"vendor too long", inf("ID=SED\r\nGroup=Sample\r\nVendor=" + std::string(32, 'v') + "\r\n"),
         "has more than 31 characters: the setup would keep the install location under Software\\Kelmora instead"},
        {"Windows' own key as vendor", inf("ID=SED\r\nGroup=Sample\r\nVendor=Microsoft\r\n"),
         "the vendor 'Microsoft' (INF \"Vendor\", one key below HKEY_CURRENT_USER\\Software) is a key of Windows' "
         "own"},
        // Before, the helper silently became the main program of every
        // shortcut when the archive's order put it last.
        {"two main programs in an edition", With(GoodProduct(), "xp\\Kzip.exe", "MZ helper"),
         "the XP edition has several programs the setup could take as its main one (named K*.exe or k*.exe): "
         "'xp\\Kedit.exe', 'xp\\Kzip.exe'"},
        {"one at the top beside an edition's", With(GoodProduct(), "ktool.exe", "MZ tool"),
         "'ktool.exe', '9x\\Kedit.exe'"},
        {"a k*.exe beside the K*.exe", With(GoodProduct(), "xp\\kzip.exe", "MZ helper"), "'xp\\kzip.exe'"},
        {"a K*.dll is no program", With(GoodProduct(), "xp\\Kzip.dll", "MZ library"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const ProductScan scan = ScanOf(dir, c.product);
        if (!c.error[0]) {
            // GoogleTest evaluates the streamed message only when the check fails, so front() is
            // never called on an empty list.
            EXPECT_TRUE(scan.errors.empty()) << scan.errors.front();
            continue;
        }
        // Only the first error is compared, since a program at the top can give one error for each
        // edition.
        ASSERT_FALSE(scan.errors.empty());  // one, or one an edition
        EXPECT_NE(scan.errors.front().find(c.error), std::string::npos) << scan.errors.front();
    }
}

TEST(ProductScan, RefusesWhatCannotBePacked) {
    TempDir dir;
    ProductScan empty;
    // Must run while the folder is still empty; the files for the last scan are written into the
    // same folder further down.
    ScanProduct(dir.path(), TimeSource{}, &empty);
    ASSERT_EQ(empty.errors.size(), 1u);
    EXPECT_NE(empty.errors.front().find("no files"), std::string::npos);

    ProductScan missing;
    ScanProduct(dir.path() / "missing", TimeSource{}, &missing);
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_NE(missing.errors.front().find("not a folder"), std::string::npos);

    WritePath(dir.path() / fs::u8path("\xE6\x97\xA5.txt"), BytesOf("x"));
    // A good file beside the bad one: the single error expected must come from the name outside
    // the code page, and the good file must not add another.
    WritePath(dir.path() / "fine.txt", BytesOf("x"));
    ProductScan bad;
    ScanProduct(dir.path(), TimeSource{}, &bad);
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_NE(bad.errors.front().find("Windows-1252"), std::string::npos);
}

#ifndef _WIN32
// What a link points to may lie anywhere and change between the scan and
// the packing: a link is refused with its name, to a file or a folder, and
// so is a dangling one. Before, a link to a file was packed as the file.
TEST(ProductScan, RefusesSymbolicLinks) {
    // The targets lie in a second temporary folder, outside the product, so following a link would
    // leave the product folder.
    TempDir dir, elsewhere;
    const fs::path product = dir.path() / "product";
    fs::create_directories(product / "xp");
    // One ordinary file, so that the product is not empty apart from the links; an empty folder is
    // an error of its own and would upset the count of three.
    WritePath(product / "ReadMe.txt", BytesOf("x"));
    WritePath(elsewhere.path() / "secret.txt", BytesOf("not the vendor's"));
    fs::create_directories(elsewhere.path() / "folder");
    const struct {
        fs::path link, target;
    } links[] = {
        {product / "Secret.txt", elsewhere.path() / "secret.txt"},
        {product / "xp" / "Folder", elsewhere.path() / "folder"},
        {product / "Dangling.txt", elsewhere.path() / "missing.txt"},
    };
    // create_symlink takes the target first and the link second. It does not require the target to
    // exist, which is how the dangling link is made.
    for (const auto& l : links) fs::create_symlink(l.target, l.link);
    ProductScan scan;
    ScanProduct(product, TimeSource{}, &scan);
    // One error for each link: the link to a folder is reported once as itself, and the dangling
    // one is not passed over.
    ASSERT_EQ(scan.errors.size(), 3u);
    for (const std::string& e : scan.errors) EXPECT_NE(e.find("a symbolic link"), std::string::npos) << e;
    for (const char* name : {"Secret.txt", "Folder", "Dangling.txt"}) {
        // The errors may come in any order, so each name is searched for in all of them.
        bool named = false;
        for (const std::string& e : scan.errors) named |= e.find(name) != std::string::npos;
        EXPECT_TRUE(named) << name;
    }
}

// Sparse files: sizes without the disk space.
TEST(ProductScan, RefusesFilesAndTotalsOfTwoGiB) {
    TempDir dir;
    const fs::path one = dir.path() / "one", two = dir.path() / "two";
    fs::create_directories(one);
    fs::create_directories(two);
    WritePath(one / "big.bin", {});
    // Exactly 2147483648 bytes, the smallest size that is refused. The single error also shows
    // that one oversized file is not reported a second time for the total.
    fs::resize_file(one / "big.bin", uint64_t{1} << 31);
    ProductScan big;
    ScanProduct(one, TimeSource{}, &big);
    ASSERT_EQ(big.errors.size(), 1u);
    EXPECT_NE(big.errors.front().find("2 GiB or larger"), std::string::npos) << big.errors.front();

    for (const char* name : {"a.bin", "b.bin"}) {
        WritePath(two / name, {});
        // Each file is 1073741825 bytes, well below the limit for one file, but together they have
        // 2147483650, two bytes past 2 GiB. Only the check of the total can object.
        fs::resize_file(two / name, (uint64_t{1} << 30) + 1);
    }
    ProductScan total;
    ScanProduct(two, TimeSource{}, &total);
    ASSERT_EQ(total.errors.size(), 1u);
    EXPECT_NE(total.errors.front().find("add up to 2 GiB"), std::string::npos) << total.errors.front();
}
#endif
