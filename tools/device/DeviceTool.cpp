/*
 * Runs a command-line tool over one device directory's stores: its registry hive, its object-store
 * databases, its clock and time zone, and the program's own currency, measurement, packing, sun,
 * launch and update logic. runDeviceTool consumes the leading --help and --device options, sets
 * the device directory, and hands the remaining words to one command function. Commands mostly
 * check their words before opening a store, print results to Context::out and problems through
 * Context::fail, and return one of four exit codes. db, convert and packing open the object store
 * through openStoreToLook; init, apply-feed, apply-rates and update open it normally.
 */
#include "tools/device/DeviceTool.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <variant>

#include "app/converters/CurrencyConverter.h"
#include "app/converters/MeasureConverter.h"
#include "app/converters/ResultText.h"
#include "app/core/CTriporaDoc.h"
#include "app/core/CategoryStore.h"
#include "app/core/ZoneTable.h"
#include "app/map/SunGeometry.h"
#include "app/online/UpdateFlow.h"
#include "app/packing/PackingCategoryFilter.h"
#include "app/packing/PackingItemStore.h"
#include "app/packing/PackingListRules.h"
#include "app/packing/PackingSeed.h"
#include "app/resources/Text.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/device/ReadFile.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/launch/LaunchRequests.h"
#include "platform/registry/Registry.h"
#include "platform/text/CNumbers.h"
#include "platform/text/Utf.h"
#include "platform/time/DeviceClock.h"
#include "shared/CurrencyStore.h"
#include "shared/NotifyTodayItem.h"
#include "shared/WeatherStore.h"
#include "shared/ZoneBias.h"

#include <fstream>

namespace tripora::tools {

namespace {

using platform::RegStatus;

// kMissing is returned when a named key, value, database, currency or category is absent. kUsage
// covers bad arguments, a device that cannot be opened and registry writes that fail. kFailed is
// returned when damage or a store error appears while reading or applying data.
constexpr int kOk = 0;
constexpr int kMissing = 1;
constexpr int kUsage = 2;
constexpr int kFailed = 3;

const char* const kUsageText =
    "usage: tripora-device [--device DIR] COMMAND\n"
    "  reg get KEY VALUE           print a value (DWORD in decimal, string as text, binary as hex)\n"
    "  reg set KEY VALUE (--dword N | --string TEXT | --binary HEX)\n"
    "  reg list KEY                subkeys (ending in \\) and values of a key\n"
    "  reg delete KEY [VALUE]      delete a value, or a key with all below it\n"
    "  db list                     databases: name, type number, record count\n"
    "  db dump NAME                records as JSON lines, in the first sort order\n"
    "  time                        the device's UTC and local time and its zone index\n"
    "  zone INDEX [--at UTC-TIME]  a zone's name and rule, then its bias in minutes at that instant\n"
    "  set-time LOCAL-TIME         set the device's local time, e.g. 2027-01-15T07:00:00\n"
    "  set-zone INDEX              set the device's zone (its local time stays)\n"
    "  init                        first start of the program's stores and version values\n"
    "  apply-feed FILE             apply a forecast feed, today taken from the device clock, and\n"
    "                              tell the Today item to reload\n"
    "  apply-rates FILE            merge a rates file into the currencies\n"
    "  convert AMOUNT FROM TO      AMOUNT of currency FROM in currency TO (symbols as stored,\n"
    "                              e.g. USD), as the Currency Converter shows it (0 for an\n"
    "                              empty field)\n"
    "  packing [--my] [--category NAME] [--unpacked]\n"
    "                              the packing list as the screen shows it, one item a line,\n"
    "                              [x] for a ticked item: the Full List (ticked: in My List) or\n"
    "                              with --my My List (ticked: packed); --category a category's\n"
    "                              name, 'All Categories' or 'No Categories'; --unpacked only\n"
    "                              the unticked items. A line break in an item shows as ' / '.\n"
    "  measure VALUE FROM TO       convert VALUE between two units of the measurement converter,\n"
    "                              named as its lists name them, e.g. \"Kg - Kilogram\" \"oz - Ounce\":\n"
    "                              the value as the converter shows it, then unrounded\n"
    "  launches                    the pending timed starts: local time and program, one a line,\n"
    "                              earliest first (a damaged request is named on stderr)\n"
    "  update forecast|rates       download and apply the forecast feed or the rates file as the\n"
    "                              program does, then run the service-message check; exit 0 when\n"
    "                              the file was fetched, 1 when not\n"
    "  sun --at UTC-TIME           the sun over the world map: the day count, the declination in\n"
    "                              degrees, the subsolar column and longitude, then one line per\n"
    "                              map column: the column and its terminator row\n"
    "KEY is a path below HKEY_LOCAL_MACHINE, e.g. 'Software\\Norvane\\Tripora\\Options'.\n"
    "The device directory defaults to $TRIPORA_DEVICE, else $XDG_DATA_HOME/tripora/device.\n"
    "Updates fetch from $TRIPORA_CONTENT_BASE when it is set (e.g. http://127.0.0.1:8080).\n";

struct Context {
    std::ostream& out;
    std::ostream& err;

    // Prints the message with the program prefix and adds the help hint only for usage errors. It
    // returns the code so callers can write "return c.fail(...)".
    int fail(int code, const std::string& message) {
        err << "tripora-device: " << message << "\n";
        if (code == kUsage) err << "Try 'tripora-device --help'.\n";
        return code;
    }
};

// Removes a leading root name ("HKEY_LOCAL_MACHINE", "HKLM" and the like, with its backslash).
bool stripRoot(std::string& path, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const size_t n = std::strlen(name);
        // The match ignores case and must end at the end of the string or at a backslash. So
        // "hklm\Software" becomes "Software", "HKLM" alone becomes the empty root path, and
        // "HKLMX\Software" is left as it is.
        if (path.size() >= n && strncasecmp(path.c_str(), name, n) == 0 && (path.size() == n || path[n] == '\\')) {
            path.erase(0, std::min(path.size(), n + 1));
            return true;
        }
    }
    return false;
}

// Accepts paths with or without a leading root name; the default root is HKEY_LOCAL_MACHINE.
std::u16string keyPath(const std::string& arg, platform::RegRoot* root) {
    std::string path = arg;
    *root = platform::RegRoot::LocalMachine;
    // The ClassesRoot names are tried only when no LocalMachine name matched. A path with neither
    // keeps its first component and stays under LocalMachine.
    if (!stripRoot(path, {"HKEY_LOCAL_MACHINE", "HKLM"}) && stripRoot(path, {"HKEY_CLASSES_ROOT", "HKCR"})) {
        *root = platform::RegRoot::ClassesRoot;
    }
    return text::fromUtf8(path);
}

// A text for a message: at most 80 characters of it, with "..." when cut.
std::string shortened(const std::string& text) {
    constexpr size_t kShown = 80;
    return text.size() <= kShown ? text : text.substr(0, kShown) + "...";
}

// Writes two lowercase digits per byte, high nibble first: {0x0A, 0xFF} gives "0aff", and an empty
// vector gives "".
std::string hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Reverses hex and accepts either case: "0aFf" gives 0x0A, 0xFF. An odd length is refused before
// *bytes is touched. An empty text gives an empty vector and true. On a bad digit, the bytes
// already converted stay in *bytes.
bool parseHex(const std::string& text, std::vector<uint8_t>* bytes) {
    if (text.size() % 2) return false;
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int v = 0;
        for (size_t k = i; k < i + 2; ++k) {
            const char c = text[k];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return false;
            v = v * 16 + d;
        }
        bytes->push_back(static_cast<uint8_t>(v));
    }
    return true;
}

// A DWORD from decimal (negative numbers in two's complement) or 0x-prefixed hex.
bool parseDword(const std::string& text, uint32_t* value) {
    if (text.empty()) return false;
    // errno is cleared so that an ERANGE from strtoll or strtoull can be told apart from a value
    // left over from earlier calls.
    errno = 0;
    char* end = nullptr;
    const bool isHex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // Negative input goes through strtoll and is stored as its 32-bit two's complement: "-1"
    // becomes 4294967295, and anything below INT32_MIN is refused. Hex is never taken here, so
    // "-0x10" stops at 'x' and fails.
    if (!isHex && text[0] == '-') {
        const long long v = std::strtoll(text.c_str(), &end, 10);
        if (errno || *end || v < INT32_MIN) return false;
        *value = static_cast<uint32_t>(static_cast<int32_t>(v));
        return true;
    }
    // strtoull would accept a leading sign or space, so those forms are refused and only plain or
    // 0x-prefixed digits remain. "0x" alone is too short to count as hex and fails at 'x'.
    // "4294967296" exceeds UINT32_MAX and fails.
    if (text[0] == '+' || text[0] == ' ') return false;
    const unsigned long long v = std::strtoull(text.c_str(), &end, isHex ? 16 : 10);
    if (errno || *end || v > UINT32_MAX) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

// A DWORD prints in decimal and a string as UTF-8. Every other type, binary included, prints as
// hex.
std::string describe(const platform::RegValue& v) {
    switch (v.type) {
        case platform::kRegDword: return std::to_string(platform::regDword(v.data));
        case platform::kRegString: return text::toUtf8(platform::regString(v.data));
        default: return hex(v.data);
    }
}

// Unknown type numbers print as "type" followed by the number, e.g. "type7".
std::string typeName(uint32_t type) {
    switch (type) {
        case platform::kRegDword: return "dword";
        case platform::kRegString: return "string";
        case platform::kRegBinary: return "binary";
        default: return "type" + std::to_string(type);
    }
}

std::string jsonString(std::u16string_view s) {
    std::string out = "\"";
    for (char c : text::toUtf8(s)) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Renders one property by the type it holds. Text becomes a JSON string and bytes a quoted hex
// string. Bools become true or false, and doubles are written with 17 significant digits so they
// read back exactly. Any other type goes through std::to_string.
std::string jsonValue(const platform::Property& p) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::u16string>) {
                return jsonString(v);
            } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
                return "\"" + hex(v) + "\"";
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, double>) {
                char buf[40];
                std::snprintf(buf, sizeof buf, "%.17g", v);
                return buf;
            } else {
                return std::to_string(v);
            }
        },
        p.value);
}

// On failure this prints the message and stores kUsage in *code. Callers return that code when the
// pointer is null; on success *code is left as it was.
std::shared_ptr<platform::RegistryHive> openHive(Context& c, int* code) {
    std::string error;
    auto hive = platform::RegistryHive::device(&error);
    if (!hive) *code = c.fail(kUsage, "cannot use device " + platform::deviceDirectory().string() + ": " + error);
    return hive;
}

// a holds the words after "reg". Each subcommand checks its word count before opening the hive.
// set also parses its value first, so a bad number or hex string fails before any key is created.
int regCommand(Context& c, const std::vector<std::string>& a) {
    if (a.empty()) return c.fail(kUsage, "reg needs a command: get, set, list or delete");
    const std::string& cmd = a[0];
    platform::RegRoot root;
    int code = kOk;
    if (cmd == "get") {
        if (a.size() != 3) return c.fail(kUsage, "usage: reg get KEY VALUE");
        auto hive = openHive(c, &code);
        if (!hive) return code;
        platform::RegKey key;
        const auto path = keyPath(a[1], &root);
        if (hive->openKey(root, path, &key) != RegStatus::Ok) return c.fail(kMissing, "no key " + a[1]);
        uint32_t type = 0, size = 0;
        const auto name = text::fromUtf8(a[2]);
        // Reads the value in two passes. A null buffer asks only for the type and size; then a
        // buffer of that size is filled and trimmed to the size the second call reports.
        if (key.queryValue(name, &type, nullptr, &size) != RegStatus::Ok) {
            return c.fail(kMissing, "no value '" + a[2] + "' in key " + a[1]);
        }
        std::vector<uint8_t> data(size);
        if (key.queryValue(name, &type, data.data(), &size) != RegStatus::Ok) {
            return c.fail(kMissing, "value '" + a[2] + "' changed while being read");
        }
        data.resize(size);
        c.out << describe({name, type, data}) << "\n";
        return kOk;
    }
    if (cmd == "set") {
        if (a.size() != 5) return c.fail(kUsage, "usage: reg set KEY VALUE (--dword N | --string TEXT | --binary HEX)");
        const auto path = keyPath(a[1], &root);
        const auto name = text::fromUtf8(a[2]);
        const std::string& kind = a[3];
        const std::string& arg = a[4];
        uint32_t number = 0;
        std::vector<uint8_t> bytes;
        if (kind == "--dword") {
            if (!parseDword(arg, &number)) return c.fail(kUsage, "not a 32-bit number: '" + arg + "'");
        } else if (kind == "--binary") {
            if (!parseHex(arg, &bytes)) return c.fail(kUsage, "not an even number of hex digits: '" + arg + "'");
        } else if (kind != "--string") {
            return c.fail(kUsage, "unknown value kind '" + kind + "' (use --dword, --string or --binary)");
        }
        auto hive = openHive(c, &code);
        if (!hive) return code;
        platform::RegKey key;
        // createKey makes any missing keys along the path, so set works on a fresh hive.
        // InvalidArgument is reported with the path limits; any other failure gets a plain
        // message.
        const RegStatus opened = hive->createKey(root, path, &key);
        if (opened == RegStatus::InvalidArgument) {
            return c.fail(kUsage, "not a valid key path (names of 1 to " +
                                      std::to_string(platform::kMaxKeyNameLength) + " characters, at most " +
                                      std::to_string(platform::kMaxKeyDepth) + " levels and " +
                                      std::to_string(platform::kMaxKeyPathLength) +
                                      " characters in all): " + shortened(a[1]));
        }
        if (opened != RegStatus::Ok) return c.fail(kUsage, "cannot create key " + a[1]);
        RegStatus st;
        // The kind was already checked above, so the last branch can only be --string.
        if (kind == "--dword") st = key.setDword(name, number);
        else if (kind == "--binary") st = key.setBinary(name, bytes);
        else st = key.setString(name, text::fromUtf8(arg));
        if (st != RegStatus::Ok) return c.fail(kUsage, "cannot write value '" + a[2] + "'");
        return kOk;
    }
    if (cmd == "list") {
        if (a.size() != 2) return c.fail(kUsage, "usage: reg list KEY");
        auto hive = openHive(c, &code);
        if (!hive) return code;
        platform::RegKey key;
        const auto path = keyPath(a[1], &root);
        if (hive->openKey(root, path, &key) != RegStatus::Ok) {
            return c.fail(kMissing, "no key " + a[1]);
        }
        std::vector<std::u16string> subkeys;
        std::vector<platform::RegValue> values;
        if (key.subkeys(&subkeys) != RegStatus::Ok || key.values(&values) != RegStatus::Ok) {
            return c.fail(kUsage, "cannot read key " + a[1]);
        }
        // Prints subkeys first, each followed by a backslash. Then values follow, one per line, as
        // name, type name and value separated by tabs.
        for (const auto& s : subkeys) c.out << text::toUtf8(s) << "\\\n";
        for (const auto& v : values) {
            c.out << text::toUtf8(v.name) << "\t" << typeName(v.type) << "\t" << describe(v) << "\n";
        }
        return kOk;
    }
    if (cmd == "delete") {
        if (a.size() != 2 && a.size() != 3) return c.fail(kUsage, "usage: reg delete KEY [VALUE]");
        auto hive = openHive(c, &code);
        if (!hive) return code;
        const auto path = keyPath(a[1], &root);
        // With only KEY, the key and everything below it is deleted. With VALUE, the key is opened
        // first, so a missing key and a missing value give different messages, both with kMissing.
        if (a.size() == 2) {
            const RegStatus st = hive->deleteKey(root, path);
            if (st == RegStatus::NotFound) return c.fail(kMissing, "no key " + a[1]);
            if (st != RegStatus::Ok) return c.fail(kUsage, "cannot delete key " + a[1]);
            return kOk;
        }
        platform::RegKey key;
        if (hive->openKey(root, path, &key) != RegStatus::Ok) return c.fail(kMissing, "no key " + a[1]);
        const RegStatus st = key.deleteValue(text::fromUtf8(a[2]));
        if (st == RegStatus::NotFound) return c.fail(kMissing, "no value '" + a[2] + "' in key " + a[1]);
        if (st != RegStatus::Ok) return c.fail(kUsage, "cannot delete value '" + a[2] + "'");
        return kOk;
    }
    return c.fail(kUsage, "unknown reg command '" + cmd + "'");
}

// Opens the device's store for a command that only looks: a damaged store is reported
// (and left as it is) rather than moved aside. Null with the command's exit code in *failed.
std::shared_ptr<platform::ObjectStore> openStoreToLook(Context& c, int* failed) {
    std::string error;
    bool damaged = false;
    auto store = platform::ObjectStore::device(&error, platform::ObjectStore::OnDamage::Report, &damaged);
    if (!store) {
        *failed = c.fail(damaged ? kFailed : kUsage,
                         "cannot use device " + platform::deviceDirectory().string() + ": " + error);
    }
    return store;
}

// list takes no further words and dump exactly one. Any other shape is a usage error before the
// store is opened.
int dbCommand(Context& c, const std::vector<std::string>& a) {
    if (a.empty()) return c.fail(kUsage, "db needs a command: list or dump");
    const bool list = a[0] == "list" && a.size() == 1;
    const bool dump = a[0] == "dump" && a.size() == 2;
    if (!list && !dump) return c.fail(kUsage, "usage: db list | db dump NAME");
    int failed = kOk;
    auto store = openStoreToLook(c, &failed);
    if (!store) return failed;
    bool ok = false;
    const auto databases = store->databases(&ok);
    if (!ok) return c.fail(kFailed, "cannot list the databases: " + store->lastError());
    if (list) {
        for (const auto& info : databases) {
            c.out << text::toUtf8(info.name) << "\t" << info.type << "\t" << info.records << "\n";
        }
        return kOk;
    }
    const auto name = text::fromUtf8(a[1]);
    std::optional<platform::SortSpec> firstSort;
    // Names are compared case-folded, and the loop does not stop at a match. So when several
    // entries match, the last one with a sort order decides. With no sort order found, null is
    // passed to open.
    for (const auto& info : databases) {
        if (text::foldCase(info.name) == text::foldCase(name) && !info.sorts.empty()) firstSort = info.sorts[0];
    }
    platform::Database db;
    // A failed open with an error set means the store failed (kFailed). With no error set, the
    // database does not exist (kMissing).
    if (!db.open(store, name, firstSort ? &*firstSort : nullptr)) {
        if (!db.error().empty()) return c.fail(kFailed, "cannot open database " + a[1] + ": " + db.error());
        return c.fail(kMissing, "no database " + a[1]);
    }
    platform::Record record;
    // A seek or read that fails is damage, not the end of the records: what was printed
    // is then incomplete, and the exit code says so.
    auto id = db.seekToIndex(0);
    for (; id != platform::kNoRecord; id = db.seekNext()) {
        if (!db.readCurrent(record)) {
            if (!db.error().empty()) break;
            continue;  // deleted by another process meanwhile
        }
        // Each record becomes one line such as {"id":12,"props":{"3":"text","4":1}}. Property ids
        // are the keys, in the order the record returns them.
        c.out << "{\"id\":" << id << ",\"props\":{";
        bool first = true;
        for (const auto& p : record.properties()) {
            c.out << (first ? "" : ",") << "\"" << p.id << "\":" << jsonValue(p);
            first = false;
        }
        c.out << "}}\n";
    }
    // If a seek or read left an error, the records already printed are followed by a kFailed
    // message.
    if (!db.error().empty()) return c.fail(kFailed, "cannot read all of " + a[1] + ": " + db.error());
    return kOk;
}

// Formats seconds as YYYY-MM-DDTHH:MM:SS, adding a trailing Z only when utc is true.
std::string isoTime(int64_t seconds, bool utc) {
    const SystemTime t = SystemTime::fromSeconds(seconds);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:%02u%s", t.year, t.month, t.day, t.hour, t.minute, t.second,
                  utc ? "Z" : "");
    return buf;
}

// A leading '-' is refused because parseDword would turn "-1" into 4294967295. Hex such as "0x10"
// is accepted. The index must also fit in 16 bits and have a display name.
bool parseZoneIndex(const std::string& text, uint16_t* index) {
    uint32_t v;
    if (text.empty() || text[0] == '-' || !parseDword(text, &v) || v > 0xFFFF ||
        !zoneDisplayName(static_cast<uint16_t>(v))) {
        return false;
    }
    *index = static_cast<uint16_t>(v);
    return true;
}

// An absolute rule names a fixed month and day. Any other rule gives the month, the occurrence
// within it and the weekday mask, all printed as numbers.
std::string describeTransition(const platform::TransitionRule& r) {
    char buf[96];
    if (r.absolute) {
        std::snprintf(buf, sizeof buf, "on %02u-%02u at %02u:%02u:%02u", r.month, r.day, r.hour, r.minute, r.second);
    } else {
        std::snprintf(buf, sizeof buf, "month %u, occurrence %u, weekday mask %u, at %02u:%02u:%02u", r.month,
                      r.occurrence, r.dayMask, r.hour, r.minute, r.second);
    }
    return buf;
}

int timeCommand(Context& c, const std::vector<std::string>& a) {
    // a still starts with the command word, because the dispatcher passes the four time commands
    // here whole.
    const std::string& cmd = a[0];
    auto clock = platform::DeviceClock::forDevice();
    if (cmd == "time") {
        if (a.size() != 1) return c.fail(kUsage, "usage: time");
        const auto now = clock.now();
        c.out << "utc " << isoTime(now.utc, true) << "\nlocal " << isoTime(now.local, false) << "\nzone "
              << clock.zoneIndex() << "\n";
        return kOk;
    }
    if (cmd == "zone") {
        // Accepts "zone INDEX" or "zone INDEX --at TIME". Without --at, the device clock's current
        // UTC is used.
        if (a.size() != 2 && !(a.size() == 4 && a[2] == "--at")) return c.fail(kUsage, "usage: zone INDEX [--at UTC-TIME]");
        uint16_t index;
        if (!parseZoneIndex(a[1], &index)) return c.fail(kUsage, "no time zone with index '" + a[1] + "'");
        int64_t utc = clock.utcSeconds();
        if (a.size() == 4) {
            const auto at = platform::parseIsoSeconds(a[3]);
            if (!at) return c.fail(kUsage, "not a time like 2027-01-15T12:00:00Z: '" + a[3] + "'");
            utc = *at;
        }
        const auto& zones = platform::TimeZoneService::system();
        // Prints the zone's display name first, then its database name, or "?" when it has none.
        c.out << text::toUtf8(*zoneDisplayName(index)) << "\nzone " << zones.zoneName(index).value_or("?") << "\n";
        uint16_t year = 0;
        // The bias is computed for the instant and also gives the year it falls in, which selects
        // that year's rule. With no bias, rule is left empty and the command fails, so *bias below
        // is always set.
        const auto bias = zoneBiasAtInstant(zones, index, utc, &year);
        const auto rule = bias ? zones.rule(index, year) : std::nullopt;
        if (!rule) {
            return c.fail(kUsage, "the time-zone database has no rule for " + zones.zoneName(index).value_or("?"));
        }
        c.out << "base bias " << rule->baseBias << "\n";
        if (rule->observesDaylight) {
            c.out << "daylight bias " << rule->daylightBias << ", standard bias " << rule->standardBias << "\n"
                  << "daylight time " << describeTransition(rule->daylightDate) << "\n"
                  << "standard time " << describeTransition(rule->standardDate) << "\n";
        } else {
            c.out << "no daylight time\n";
        }
        // The last line is the bias in minutes at the chosen instant, printed after the rule's
        // fields.
        c.out << *bias << "\n";
        return kOk;
    }
    if (cmd == "set-time") {
        if (a.size() != 2) return c.fail(kUsage, "usage: set-time LOCAL-TIME");
        const auto local = platform::parseIsoSeconds(a[1]);
        if (!local) return c.fail(kUsage, "not a time like 2027-01-15T07:00:00: '" + a[1] + "'");
        std::string error;
        if (!clock.setLocalTime(*local, &error)) return c.fail(kUsage, error);
        return kOk;
    }
    // set-zone
    if (a.size() != 2) return c.fail(kUsage, "usage: set-zone INDEX");
    uint16_t index;
    if (!parseZoneIndex(a[1], &index)) return c.fail(kUsage, "no time zone with index '" + a[1] + "'");
    std::string error;
    if (!clock.setZoneIndex(index, &error)) return c.fail(kUsage, error);
    return kOk;
}

// The measurement converter's arithmetic and display rule without a field to fit: the
// exponent form from 10000000 on.
int measureCommand(Context& c, const std::vector<std::string>& a) {
    if (a.size() != 4) return c.fail(kUsage, "usage: measure VALUE FROM TO");
    size_t used = 0;
    const auto amount = text::parseCDouble(a[1], &used);
    // The whole argument must be consumed and the result finite, and a leading space is refused as
    // well. "12.5" passes; "12.5kg" and "inf" do not.
    if (!amount || used != a[1].size() || a[1].front() == ' ' || !std::isfinite(*amount)) {
        return c.fail(kUsage, "not a number: '" + a[1] + "'");
    }
    const MeasureConverter converter(UnitTable::load());
    std::string error;
    const auto r = converter.convertByName(text::fromUtf8(a[2]), text::fromUtf8(a[3]), *amount, &error);
    if (!r) return c.fail(kUsage, error);
    // The first line is the value as the converter's result field shows it, using the unit pair's
    // decimals. The second is the same value with 17 significant digits.
    c.out << resultText(r->value, r->decimals) << "\n" << text::formatC("%.17g", r->value) << "\n";
    return kOk;
}

// The currency converter's arithmetic and display rule on the device's currencies.
int convertCommand(Context& c, const std::vector<std::string>& a) {
    if (a.size() != 4) return c.fail(kUsage, "usage: convert AMOUNT FROM TO");
    size_t used = 0;
    const auto amount = text::parseCDouble(a[1], &used);
    if (!amount || used != a[1].size() || a[1].front() == ' ' || !std::isfinite(*amount)) {
        return c.fail(kUsage, "not a number: '" + a[1] + "'");
    }
    // Amounts larger in magnitude than the converter's amount field allows are refused before the
    // store is opened.
    const double largest = CurrencyConverter::amountConfig().maxValue;
    if (std::fabs(*amount) > largest) {
        return c.fail(kUsage, "'" + a[1] + "' is beyond what an amount field holds (" +
                                  text::formatC("%.0f", largest) + ")");
    }
    int failed = kOk;
    auto store = openStoreToLook(c, &failed);
    if (!store) return failed;
    // Checking that the database exists separates a device that was never initialised from a read
    // failure later on.
    if (!store->exists(kCurrencyDatabase)) {
        return c.fail(kMissing, "the device has no currencies yet (run 'init' or start Tripora once)");
    }
    CurrencyStore currencies(store, false);
    double rates[2] = {};
    // rates[0] belongs to the FROM symbol and rates[1] to TO. A failed lookup with a store error
    // set gives kFailed; one without gives a missing-symbol kMissing.
    for (int i = 0; i < 2; ++i) {
        const std::string& symbol = a[2 + i];
        const auto currency = currencies.read(currencies.findBySymbol(text::fromUtf8(symbol)));
        if (!currency) {
            if (!store->lastError().empty())
                return c.fail(kFailed, "cannot read the currencies: " + store->lastError());
            return c.fail(kMissing, "no currency '" + symbol + "' (symbols are as stored, e.g. USD)");
        }
        rates[i] = currency->rate;
    }
    const std::u16string shown = CurrencyConverter::convertedText(*amount, rates[0], rates[1]);
    // An empty converted text, which is what the converter gives for an empty field, prints as 0.
    c.out << (shown.empty() ? std::string("0") : text::narrowLatin1(shown)) << "\n";
    return kOk;
}

// Sets a 64 MiB limit on input files; the TooLarge message shifts it right by 20 bits and shows
// "64 MB".
constexpr size_t kMaxInputFile = 64 << 20;

bool readInputFile(const std::string& path, std::string* bytes, std::string* error) {
    switch (platform::readFileUpTo(path, kMaxInputFile, bytes)) {
        case platform::ReadFileStatus::Ok: return true;
        case platform::ReadFileStatus::CannotOpen: *error = "cannot read " + path + ": " + std::strerror(errno); break;
        case platform::ReadFileStatus::TooLarge:
            *error = path + " is larger than " + std::to_string(kMaxInputFile >> 20) + " MB";
            break;
        case platform::ReadFileStatus::Failed: *error = "cannot read " + path; break;
    }
    return false;
}

// Only init, apply-feed and apply-rates are sent here, so any word past the first two checks is
// apply-rates. The store is opened in its normal mode, and the registry hive must open too;
// otherwise the device is a usage error.
int storeCommand(Context& c, const std::vector<std::string>& a) {
    std::string error;
    auto store = platform::ObjectStore::device(&error);
    if (!store || !platform::RegistryHive::device(&error)) {
        return c.fail(kUsage, "cannot use device " + platform::deviceDirectory().string() + ": " + error);
    }
    if (a[0] == "init") {
        if (a.size() != 1) return c.fail(kUsage, "usage: init");
        CTriporaDoc doc(store);
        // onNewDocument runs the first-start seeding. seeded() then reports any error, whether an
        // older version was upgraded, and how many cities, currencies and packing items were
        // added.
        doc.onNewDocument();
        const auto& s = doc.seeded();
        if (!s.error.empty()) return c.fail(kFailed, "cannot seed the stores: " + s.error);
        if (s.upgraded) c.out << "upgraded from an older version\n";
        c.out << "cities added " << s.cities << "\ncurrencies added " << s.currencies << "\npacking items added "
              << s.packingItems << "\n";
        return kOk;
    }
    if (a.size() != 2) return c.fail(kUsage, "usage: " + a[0] + " FILE");
    std::string bytes;
    if (!readInputFile(a[1], &bytes, &error)) return c.fail(kUsage, error);
    if (a[0] == "apply-feed") {
        // Applying never creates the forecast database: it only refreshes what exists.
        WeatherStore weather(store, false);
        // Today is the device's local date rather than the host's, so a feed is applied as of the
        // clock set with set-time.
        const auto today = SystemTime::fromSeconds(platform::DeviceClock::forDevice().localSeconds());
        const FeedResult r = applyForecastFeed(weather, bytes, today);
        if (!r.error.empty()) return c.fail(kFailed, "the feed was not applied: " + r.error);
        // As the program and the sync provider do: the Today item shows the new forecast.
        notifyTodayItem(0);
        c.out << "records refreshed " << r.refreshed << "\nlines for unknown cities " << r.unknown
              << "\nlines not applied " << r.failed << "\n";
        return kOk;
    }
    CurrencyStore currencies(store, false);
    const RatesResult r = applyRatesFile(currencies, bytes);
    if (!r.error.empty()) return c.fail(kFailed, "the rates were not applied: " + r.error);
    c.out << "rates updated " << r.updated << "\nlines for unknown currencies " << r.unknown
          << "\nlines with a rate that is not a number " << r.rejected << "\n";
    return kOk;
}

int packingCommand(Context& c, const std::vector<std::string>& a) {
    // a[0] is "packing", so options start at index 1. With no flags, the Full List is printed with
    // every item shown.
    PackingMode mode = PackingMode::FullList;
    int32_t tickFilter = kShowAll;
    std::optional<std::string> categoryName;
    for (size_t i = 1; i < a.size(); ++i) {
        if (a[i] == "--my") {
            mode = PackingMode::MyList;
        } else if (a[i] == "--unpacked") {
            tickFilter = kShowUnchecked;
        } else if (a[i] == "--category" && i + 1 < a.size()) {
            // Both "--category NAME" and "--category=NAME" work; 11 is the length of
            // "--category=".
            categoryName = a[++i];
        } else if (a[i].rfind("--category=", 0) == 0) {
            categoryName = a[i].substr(11);
        } else {
            return c.fail(kUsage, "usage: packing [--my] [--category NAME] [--unpacked]");
        }
    }
    int failed = kOk;
    auto store = openStoreToLook(c, &failed);
    if (!store) return failed;
    PackingItemStore items;
    // A failed open with a store error gives kFailed. Without an error, the packing database is
    // simply absent and the result is kMissing.
    if (!items.open(store)) {
        if (!store->lastError().empty())
            return c.fail(kFailed, "cannot open the packing list: " + store->lastError());
        return c.fail(kMissing, "the device has no packing list yet (run 'init' or start Tripora once)");
    }
    // Without the category database every item counts as having no category.
    CategoryStore categories;
    if (store->exists(kPackingCategoryDatabase)) {
        categories.openOrCreate(store, kPackingCategoryDatabase, kPackingDatabaseType, 0);
    }
    // The two built-in names map to fixed filter ids. Any other name must match a stored category,
    // or the command returns kMissing.
    if (categoryName) {
        const std::u16string name = text::fromUtf8(*categoryName);
        platform::RecordId filter = kAllCategoriesId;
        if (name == text::kNoCategories) {
            filter = kNoCategoryId;
        } else if (name != text::kAllCategories) {
            filter = categories.findByName(name);
            if (filter == platform::kNoRecord) return c.fail(kMissing, "no category '" + *categoryName + "'");
        }
        categories.setFilter(filter);
    }
    std::vector<PackingRow> rows;
    // Rows read before a failure are still printed, and the failure is then reported with kFailed.
    const bool complete = listAsShown(items, mode, tickFilter, PackingCategoryFilter(categories), &rows);
    for (const auto& row : rows) c.out << printableLine(row) << "\n";
    if (!complete) return c.fail(kFailed, "cannot read all of the packing list: " + items.error());
    return kOk;
}

// The sun as the Map tab computes it, for the world map.
int sunCommand(Context& c, const std::vector<std::string>& a) {
    if (a.size() != 3 || a[1] != "--at") return c.fail(kUsage, "usage: sun --at UTC-TIME");
    const auto at = platform::parseIsoSeconds(a[2]);
    if (!at) return c.fail(kUsage, "not a time like 2027-01-15T12:00:00Z: '" + a[2] + "'");
    // Splits the instant into the calendar form the sun position uses. NightShading then computes
    // the terminator for the map's width and height.
    const SunInstant t = sunInstantOf(*at);
    const SunPosition sun = sunPositionAt(t);
    const NightShading night(sun, kMapWidth, kMapHeight);
    char line[160];
    std::snprintf(line, sizeof line, "day %d\ndeclination %.4f\n", dayCount(t.year, t.month, t.day), sun.declination);
    c.out << line;
    // subsolarX is in degrees from the map's left edge and is scaled to a column by integer
    // division. On a map 240 columns wide, for example, 90 degrees gives column 60.
    std::snprintf(line, sizeof line, "subsolar column %d (%d degrees from the left edge), longitude %d\n",
                  sun.subsolarX * kMapWidth / 360, sun.subsolarX, sun.subsolarLongitude());
    c.out << line;
    c.out << (night.northDark() ? "night above the terminator\n" : "night below the terminator\n");
    // Prints one line per map column with the terminator's row there. The line before says which
    // side of it is night.
    for (int col = 0; col < night.width(); ++col) c.out << col << " " << night.terminatorRow(col) << "\n";
    return kOk;
}

int launchesCommand(Context& c, const std::vector<std::string>& a) {
    if (a.size() != 1) return c.fail(kUsage, "usage: launches");
    std::string error;
    auto hive = platform::RegistryHive::device(&error);
    if (!hive) return c.fail(kFailed, "cannot use device " + platform::deviceDirectory().string() + ": " + error);
    // pending itself writes damaged requests to the error stream. stable_sort keeps requests with
    // the same local instant in the order pending returned them.
    auto pending = platform::LaunchRequests(hive).pending(&c.err);
    std::stable_sort(pending.begin(), pending.end(),
                     [](const auto& x, const auto& y) { return x.localInstant < y.localInstant; });
    // Each line is the local instant, without Z, followed by the program as UTF-8.
    for (const auto& r : pending) c.out << isoTime(r.localInstant, false) << " " << text::toUtf8(r.program) << "\n";
    return kOk;
}

int updateCommand(Context& c, const std::vector<std::string>& a) {
    if (a.size() != 2) return c.fail(kUsage, "usage: update forecast|rates");
    const bool forecast = a[1] == "forecast";
    if (!forecast && a[1] != "rates") {
        return c.fail(kUsage, "unknown update target '" + a[1] + "' (use forecast or rates)");
    }
    // The content base comes from the device settings. Without one, the command fails before any
    // store is opened.
    const UpdateSettings settings = UpdateSettings::forDevice();
    if (!settings.content) return c.fail(kUsage, settings.contentError);
    std::string error;
    auto store = platform::ObjectStore::device(&error);
    if (!store || !platform::RegistryHive::device(&error)) {
        return c.fail(kUsage, "cannot use device " + platform::deviceDirectory().string() + ": " + error);
    }
    CTriporaDoc doc(store);
    UpdateOutcome outcome;
    // Downloads through the same document and settings the program uses. outcome is filled with
    // whether a file came, its status and the change counts.
    const bool updated = forecast ? downloadForecast(doc, settings, &outcome) : downloadRates(doc, settings, &outcome);
    // As the currency screen does after a rates download that worked.
    if (updated && !forecast) writeRatesUpdateTime(settings);
    c.out << "fetched " << (outcome.fetched ? "yes" : "no") << "\nstatus " << outcome.status << "\n";
    if (outcome.fetched) {
        c.out << "records changed " << outcome.changed << "\nlines for unknown " << (forecast ? "cities " : "currencies ")
              << outcome.unknown << "\nlines not applied " << outcome.rejected << "\n";
    }
    // A pending service message is printed whether or not the download worked.
    if (const auto message = takePendingMessage(doc)) {
        c.out << "service message " << text::toUtf8(message->title) << "\n";
        if (!message->body.empty()) c.out << text::toUtf8(message->body) << "\n";
    }
    // An error after a fetch gives kFailed, because the file came but was not applied. An error
    // without a fetch gives kUsage. With no error, the result is kOk when a file was fetched and
    // kMissing when none was.
    if (!outcome.error.empty()) {
        return c.fail(outcome.fetched ? kFailed : kUsage,
                      (outcome.fetched ? "the file was not applied: " : "") + outcome.error);
    }
    return outcome.fetched ? kOk : kMissing;
}

}  // namespace

// Options are read only before the command word. Once a word lands in rest, everything after it,
// even "-h", goes to the command. --device changes the directory for every later open, and a lone
// "-" counts as a command word.
int runDeviceTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Context c{out, err};
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (rest.empty() && (a == "--help" || a == "-h")) {
            out << kUsageText;
            return kOk;
        }
        if (rest.empty() && a == "--device") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return c.fail(kUsage, "--device needs a directory");
            platform::setDeviceDirectory(args[++i]);
        } else if (rest.empty() && a.rfind("--device=", 0) == 0) {
            // 9 is the length of "--device=", so that prefix with nothing after it is refused.
            if (a.size() == 9) return c.fail(kUsage, "--device needs a directory");
            platform::setDeviceDirectory(a.substr(9));
        } else if (rest.empty() && a.size() > 1 && a[0] == '-') {
            return c.fail(kUsage, "unknown option '" + a + "'");
        } else {
            rest.push_back(a);
        }
    }
    if (rest.empty()) return c.fail(kUsage, "no command given");
    // reg and db receive only the words after their name. The other commands receive rest whole
    // and skip a[0] themselves.
    const std::vector<std::string> tail(rest.begin() + 1, rest.end());
    if (rest[0] == "reg") return regCommand(c, tail);
    if (rest[0] == "db") return dbCommand(c, tail);
    if (rest[0] == "time" || rest[0] == "zone" || rest[0] == "set-time" || rest[0] == "set-zone") {
        return timeCommand(c, rest);
    }
    if (rest[0] == "packing") return packingCommand(c, rest);
    if (rest[0] == "measure") return measureCommand(c, rest);
    if (rest[0] == "convert") return convertCommand(c, rest);
    if (rest[0] == "init" || rest[0] == "apply-feed" || rest[0] == "apply-rates") return storeCommand(c, rest);
    if (rest[0] == "update") return updateCommand(c, rest);
    if (rest[0] == "sun") return sunCommand(c, rest);
    if (rest[0] == "launches") return launchesCommand(c, rest);
    return c.fail(kUsage, "unknown command '" + rest[0] + "'");
}

}  // namespace tripora::tools
