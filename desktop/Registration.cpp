/*
 * Writes and removes the provider's registry entries in the desktop hive. registerProvider fills
 * the object type key in the order of its writes and stops at the first failed one with a message.
 * It then writes the classes-root keys without checking them. unregisterProvider first runs the
 * sync manager's App Paths command with " /quit" through startDetached, which splits the line with
 * splitCommandLine, and then deletes what registration wrote. Both sides build the object type key
 * with objectTypeKeyPath.
 */
#include "desktop/Registration.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "desktop/DesktopStore.h"
#include "desktop/ProviderMessage.h"
#include "platform/registry/Registry.h"
#include "platform/text/Utf.h"

// The process environment, passed on unchanged to the spawned program.
extern char** environ;

namespace tripora::desktop {

namespace {

using platform::RegistryHive;
using platform::RegKey;
using platform::RegRoot;
using platform::RegStatus;

// registerProvider and unregisterProvider both take the object type key from here, so they write
// and delete the same path.
std::u16string objectTypeKeyPath() { return std::u16string(platform::sync::kSyncObjectsKey) + u"\\Tripora"; }

// A string value without its terminating NUL.
bool setStringNoNul(const RegKey& key, std::u16string_view name, std::u16string_view value) {
    // Each UTF-16 unit becomes two bytes, low byte first, and no terminator is appended. For
    // example, u"Ab" gives 41 00 62 00, a 4-byte value, and an empty value gives a 0-byte value.
    std::vector<uint8_t> bytes;
    bytes.reserve(value.size() * 2);
    for (char16_t c : value) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return key.setValue(name, platform::kRegString, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
           RegStatus::Ok;
}

// A classes-root key with its default value (written with its NUL).
void setClassesRootDefault(RegistryHive& hive, const std::u16string& path, std::u16string_view value) {
    RegKey key;
    // A key that cannot be created or a value that cannot be set is ignored, so classes-root
    // errors never reach the caller.
    if (hive.createKey(RegRoot::ClassesRoot, path, &key) == RegStatus::Ok) key.setString(u"", value);
}

// Every reported failure of registerProvider goes through here: the text goes to
// showProviderMessage and the result is TP_E_UNEXPECTED.
TpStatus fail(const char* text) {
    showProviderMessage(text);
    return TP_E_UNEXPECTED;
}

// Starts `line` as a program with its arguments and does not wait for it; a grandchild
// runs it so no zombie is left behind in the caller.
void startDetached(const std::string& line) {
    // A line that is empty or holds only spaces yields no words, and nothing is started.
    std::vector<std::string> words = splitCommandLine(line);
    if (words.empty()) return;
    std::vector<char*> argv;
    // argv points into words, which lives until the function returns; the forked child has its own
    // copy of both.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // If fork fails and returns a negative pid, nothing is started and nothing is waited for.
    const pid_t child = fork();
    if (child == 0) {
        pid_t grandchild = 0;
        // posix_spawn takes argv[0] as a path and does not search PATH, so the command's first
        // word must name the file itself.
        const int rc = posix_spawn(&grandchild, argv[0], nullptr, nullptr, argv.data(), environ);
        // _exit ends the copied process at once, without running exit handlers. 127 marks a failed
        // spawn, but the parent ignores the status.
        _exit(rc == 0 ? 0 : 127);
    }
    if (child > 0) {
        int status = 0;
        // Only the short-lived child is reaped here. The grandchild keeps running with no parent
        // in this process, so it never becomes a zombie of the caller.
        waitpid(child, &status, 0);
    }
}

}  // namespace

// A double quote toggles quoting and is dropped, and while quoted a space stays in the word. A
// quote also starts a word, so "" yields one empty word. Only the space character separates words,
// and an unclosed quote runs to the end. For example, "a b" c gives {a b, c}.
std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            // A run of spaces pushes at most one word, because inWord is false after the first
            // space.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::filesystem::path providerLibraryPath() {
    // dladdr on a function of this code names the loaded file that contains it. An empty path
    // means that file could not be found.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&providerLibraryPath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::error_code ec;
    // weakly_canonical makes the path absolute and resolves links; on error the name dladdr
    // reported is used as it is.
    std::filesystem::path path = std::filesystem::weakly_canonical(info.dli_fname, ec);
    return ec ? std::filesystem::path(info.dli_fname) : path;
}

// The LocalMachine writes run in order and stop at the first failure, and the values written
// before it stay in place.
TpStatus registerProvider(const std::filesystem::path& library) {
    std::shared_ptr<RegistryHive> hive = RegistryHive::desktop();
    RegKey key;
    // A missing hive is reported with the same message as a key that cannot be created.
    if (!hive || hive->createKey(RegRoot::LocalMachine, objectTypeKeyPath(), &key) != RegStatus::Ok)
        return fail("Could not open key");
    if (!setStringNoNul(key, u"", kProviderDescription)) return fail("Could not write default string");
    if (!setStringNoNul(key, u"Display Name", kObjectTypeName)) return fail("Could not write display name");
    if (!setStringNoNul(key, u"Plural Name", kObjectTypePluralName))
        return fail("Could not write plural name");
    if (!setStringNoNul(key, u"Store", kVersionIndependentProgId)) return fail("Could not write store name");
    if (key.setDword(u"Disabled", 0) != RegStatus::Ok) return fail("Could not write disabled status");
    // The library path is converted once to UTF-16 and reused for DefaultIcon and InprocServer32.
    const std::u16string libraryText = text::fromUtf8(library.string());
    if (!setStringNoNul(key, u"DefaultIcon", libraryText + u",-7000"))
        return fail("Could not write icon name");

    // From here on no result is checked, so TP_S_OK is returned even if a classes-root key was not
    // written.
    const std::u16string classId = platform::sync::idText(kProviderClassId);
    const std::u16string clsidKey = u"CLSID\\" + classId;
    setClassesRootDefault(*hive, clsidKey, kProviderDescription);
    setClassesRootDefault(*hive, clsidKey + u"\\InprocServer32", libraryText);
    setClassesRootDefault(*hive, clsidKey + u"\\ProgID", kProgId);
    setClassesRootDefault(*hive, clsidKey + u"\\VersionIndependentProgID", kVersionIndependentProgId);
    const std::u16string independent(kVersionIndependentProgId);
    setClassesRootDefault(*hive, independent, kProviderDescription);
    setClassesRootDefault(*hive, independent + u"\\CLSID", classId);
    setClassesRootDefault(*hive, independent + u"\\CurVer", kProgId);
    const std::u16string versioned(kProgId);
    setClassesRootDefault(*hive, versioned, kProviderDescription);
    setClassesRootDefault(*hive, versioned + u"\\CLSID", classId);
    return TP_S_OK;
}

TpStatus unregisterProvider() {
    std::shared_ptr<RegistryHive> hive = RegistryHive::desktop();
    // With no hive there is nothing to remove, and that counts as success.
    if (!hive) return TP_S_OK;

    // 1. A running sync manager is asked to quit.
    RegKey appPath;
    if (hive->openKey(RegRoot::LocalMachine, platform::sync::kSyncManagerAppPathKey, &appPath) ==
        RegStatus::Ok) {
        uint32_t type = 0;
        // The default value is read into a 2048-byte buffer and used only when it has string type.
        uint8_t buffer[2048];
        uint32_t size = sizeof buffer;
        if (appPath.queryValue(u"", &type, buffer, &size) == RegStatus::Ok && type == platform::kRegString) {
            const std::u16string command = platform::regString(std::vector<uint8_t>(buffer, buffer + size));
            // The value is run as a command line, so a path containing spaces must be quoted in it
            // for splitCommandLine to keep it as one word.
            if (!command.empty()) startDetached(text::toUtf8(command) + " /quit");
        }
    }

    // 2. The object type's key below every partnership of every profile.
    const std::u16string profilesPath(platform::sync::kPartnerProfilesKey);
    RegKey profiles;
    std::vector<std::u16string> profileNames;
    if (hive->openKey(RegRoot::LocalMachine, profilesPath, &profiles) == RegStatus::Ok)
        profiles.subkeys(&profileNames);
    for (const std::u16string& profile : profileNames) {
        RegKey profileKey;
        std::vector<std::u16string> partners;
        // A profile whose key or subkeys cannot be read is skipped.
        if (hive->openKey(RegRoot::LocalMachine, profilesPath + u"\\" + profile, &profileKey) !=
                RegStatus::Ok ||
            profileKey.subkeys(&partners) != RegStatus::Ok)
            continue;
        for (const std::u16string& partner : partners) {
            const std::u16string objects = profilesPath + u"\\" + profile + u"\\" + partner + u"\\" +
                                           platform::sync::kPartnerObjectsSubkey + u"\\Tripora";
            // Only the Tripora key under each partnership's objects subkey is deleted, and other
            // object types there remain. Delete results are ignored.
            hive->deleteKey(RegRoot::LocalMachine, objects);
        }
    }

    // 3. The object type's key of the sync manager.
    hive->deleteKey(RegRoot::LocalMachine, objectTypeKeyPath());

    // 4. The component registration.
    hive->deleteKey(RegRoot::ClassesRoot, u"CLSID\\" + platform::sync::idText(kProviderClassId));
    hive->deleteKey(RegRoot::ClassesRoot, kVersionIndependentProgId);
    hive->deleteKey(RegRoot::ClassesRoot, kProgId);
    // Returns TP_S_OK whatever the deletes returned.
    return TP_S_OK;
}

}  // namespace tripora::desktop
