/*
 * Turns the command-line arguments into LaunchOptions: plain flags are set directly, and each
 * --key, --stick or --mouse argument starts from a per-kind default DeviceSpec that its
 * comma-separated LIST then changes through name-to-setter tables chosen by device kind. While
 * parsing, plug times and drive letters that a LIST leaves out are marked with sentinels and
 * recorded per device. fillDefaults fills them in once the whole device list is known, including
 * any default key put at the front. Every parser returns an empty string on success or the message
 * to show, and parsing stops at the first message.
 */
#include "LaunchOptions.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>

#include "OptionValues.h"
#include "machine/sim/plug/SimPlugBoard.h"

namespace zdsim {

namespace {

constexpr uint32_t kMiB = 1024 * 1024;
// Number of 512-byte sectors in 256 MiB: 256 * 2048 = 524288.
constexpr uint32_t kDefaultKeySectors = 256 * (kMiB / 512);
// Untimed device i, counted from 0 in the final list, comes at 1000 + 2000 * i ms, so at 1 s, 3 s,
// 5 s and so on.
constexpr uint32_t kFirstPlugMs = 1000;
constexpr uint32_t kPlugSpacingMs = 2000;
// Upper bound for any time given, one day; 86400 s is 86,400,000 ms, well inside uint32_t.
constexpr double kLatestSeconds = 24 * 3600;
// Marks a plug time the LIST did not set; no parsed time can reach it, since the largest is
// 86,400,000 ms.
constexpr uint32_t kNotSet = 0xFFFFFFFFu;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Seconds with an optional fraction ("1", "2.5"), as milliseconds.
std::string parseSeconds(std::string_view text, uint32_t& ms) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars must consume the whole text, so "2s" or "1 " fail; !(seconds >= 0) also rejects
    // NaN, and an infinite value fails the upper bound.
    if (error != std::errc() || end != text.data() + text.size() || !(seconds >= 0) ||
        seconds > kLatestSeconds) {
        return "time " + quoted(text) + ": expected seconds, 0 to 86400";
    }
    // Rounded to the nearest millisecond: "2.5" gives 2500 and "0.0004" gives 0.
    ms = static_cast<uint32_t>(std::lround(seconds * 1000));
    return {};
}

std::string parseNumber(std::string_view text, uint32_t& value) {
    int base = 10;
    // Only a lower- or upper-case 0x prefix switches to hex; "0x" alone leaves an empty text and
    // fails, and values above 0xFFFFFFFF fail with a range error from from_chars.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return "number " + quoted(text) + ": expected a 32-bit number (decimal or 0x hex)";
    return {};
}

std::string parseLetter(std::string_view text, char& letter) {
    // Only a single character counts; it is upper-cased first, so "f" gives 'F', while an empty or
    // longer text gives 0, which falls outside D to Z.
    const char c =
        text.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))) : 0;
    if (c < 'D' || c > 'Z') return "letter " + quoted(text) + ": expected one of D to Z";
    letter = c;
    return {};
}

std::string checkText(std::string_view what, std::string_view text, size_t limit) {
    // Length is counted in bytes of the text as given; the callers pass 8 for vendor and 16 for
    // product.
    if (text.empty() || text.size() > limit)
        return what.data() + std::string(" ") + quoted(text) + ": 1 to " + std::to_string(limit) +
               " characters";
    return {};
}

// One "name=value" or bare "name" of a device's list.
using Setter = std::function<std::string(std::string_view value, DeviceSpec& spec)>;

// Setters every device kind accepts. Each table maps an option name to a setter that returns an
// empty string or an error; std::less<> lets find() take the string_view name without building a
// std::string.
const std::map<std::string, Setter, std::less<>>& commonSetters() {
    static const std::map<std::string, Setter, std::less<>> setters = {
        {"at", [](std::string_view v, DeviceSpec& s) { return parseSeconds(v, s.plugAtMs); }},
        {"unplug",
         [](std::string_view v, DeviceSpec& s) {
             // Parsed into a local first so the optional unplugAtMs gets a value only when the
             // time is good.
             uint32_t ms = 0;
             std::string error = parseSeconds(v, ms);
             if (error.empty()) s.unplugAtMs = ms;
             return error;
         }},
    };
    return setters;
}

// Accepted for keys and sticks, not for mice (see applyItem).
const std::map<std::string, Setter, std::less<>>& volumeSetters() {
    static const std::map<std::string, Setter, std::less<>> setters = {
        {"letter", [](std::string_view v, DeviceSpec& s) { return parseLetter(v, s.letter); }},
    };
    return setters;
}

// Accepted only for keys. fw, vendor, product and serial are checked before anything is stored.
const std::map<std::string, Setter, std::less<>>& keySetters() {
    static const std::map<std::string, Setter, std::less<>> setters = {
        {"size", [](std::string_view v,
                    DeviceSpec& s) { return dkformat::ParseSize(v, s.settings.sectorCount); }},
        {"fw",
         [](std::string_view v, DeviceSpec& s) {
             std::string error = dkformat::CheckFirmware(v);
             if (error.empty()) s.settings.firmware = v;
             return error;
         }},
        {"vendor",
         [](std::string_view v, DeviceSpec& s) {
             std::string error = checkText("vendor", v, 8);
             if (error.empty()) s.settings.inquiryVendor = v;
             return error;
         }},
        {"product",
         [](std::string_view v, DeviceSpec& s) {
             std::string error = checkText("product", v, 16);
             if (error.empty()) s.settings.inquiryProduct = v;
             return error;
         }},
        {"serial",
         [](std::string_view v, DeviceSpec& s) {
             std::string error = dkformat::CheckSerial(v);
             if (error.empty()) s.settings.serial = v;
             return error;
         }},
        {"state", [](std::string_view v,
                     DeviceSpec& s) { return parseNumber(v, s.settings.deviceStatus.state); }},
        {"bits", [](std::string_view v,
                    DeviceSpec& s) { return parseNumber(v, s.settings.deviceStatus.bits); }},
        {"image",
         [](std::string_view v, DeviceSpec& s) {
             // An empty value is refused rather than stored, because an empty path means the
             // default image in the cache folder.
             if (v.empty()) return std::string("image: a file name is needed");
             s.image = std::string(v);
             return std::string();
         }},
    };
    return setters;
}

// Options without a value.
const std::map<std::string, std::function<void(DeviceSpec&)>, std::less<>>& keyFlags() {
    // These names are honoured only for keys; for any other kind applyItem reports them as needing
    // a value or unknown.
    static const std::map<std::string, std::function<void(DeviceSpec&)>, std::less<>> flags = {
        {"wp", [](DeviceSpec& s) { s.settings.writeProtected = true; }},
        {"private", [](DeviceSpec& s) { s.settings.privateZoneOpen = true; }},
        {"memory", [](DeviceSpec& s) { s.inMemory = true; }},
    };
    return flags;
}

std::string applyItem(std::string_view item, DeviceSpec& spec) {
    // Without '=' the whole item is the name; an empty item, as in "a,,b", becomes an empty name
    // and is refused.
    const size_t eq = item.find('=');
    const std::string_view name = item.substr(0, eq);
    // Keys may use all three tables and the flags, sticks the common and letter tables, and a
    // mouse only at= and unplug=.
    const bool key = spec.kind == DeviceKind::Datakite;
    const bool volume = spec.kind != DeviceKind::Mouse;
    if (eq == std::string_view::npos) {
        if (const auto f = keyFlags().find(name); key && f != keyFlags().end()) {
            f->second(spec);
            return {};
        }
        return "option " + quoted(name) + " needs a value or is not known here";
    }
    const std::string_view value = item.substr(eq + 1);
    for (const auto* table :
         {&commonSetters(), volume ? &volumeSetters() : nullptr, key ? &keySetters() : nullptr}) {
        if (table == nullptr) continue;
        if (const auto s = table->find(name); s != table->end()) return s->second(value, spec);
    }
    return "option " + quoted(name) + " is not known here";
}

// "a=1,b,c=x" into the device's description.
std::string applyList(std::string_view list, DeviceSpec& spec) {
    // Items are applied left to right, so a repeated name keeps its last value: "at=2,at=3" plugs
    // in at 3 s. A trailing comma leaves an empty remainder, which ends the loop and is accepted.
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        if (std::string error = applyItem(item, spec); !error.empty()) return error;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return {};
}

// keyIndex counts the keys given before this one (0 for the first) and only matters for keys.
DeviceSpec defaultSpec(DeviceKind kind, size_t keyIndex) {
    DeviceSpec spec;
    spec.kind = kind;
    if (kind == DeviceKind::Stick) {
        // Sticks take the plug board's settings for another maker's device and never get an image
        // file.
        spec.settings = machine::sim::SimPlugBoard::foreignStickSettings();
        spec.inMemory = true;
    } else {
        spec.settings.sectorCount = kDefaultKeySectors;
        // Keys with the same serial would be taken for one key.
        if (keyIndex > 0) {
            const std::string n = std::to_string(keyIndex + 1);
            spec.settings.serial = spec.settings.serial.substr(0, 16 - n.size()) + n;
        }
    }
    return spec;
}

// Devices without a time come 1, 3, 5 ... seconds in; volumes without a letter take the next
// letter from E that no other device names. An error when Z is passed.
std::string fillDefaults(std::vector<DeviceSpec>& devices, const std::vector<bool>& timed,
                         const std::vector<bool>& lettered) {
    // Letters named explicitly anywhere in the list are reserved first, so a default never takes
    // one, even one named by a later device: with --key --key=letter=E the first key gets F.
    std::string taken;
    for (size_t i = 0; i < devices.size(); ++i)
        if (lettered[i]) taken += devices[i].letter;
    char next = 'E';
    for (size_t i = 0; i < devices.size(); ++i) {
        DeviceSpec& d = devices[i];
        // i is the position in the final list, so an untimed device keeps its slot even when
        // others have times: with the default key in front, a lone --mouse is plugged in at 3 s.
        if (!timed[i]) d.plugAtMs = kFirstPlugMs + static_cast<uint32_t>(i) * kPlugSpacingMs;
        // Mice have no volume and keep letter 0.
        if (lettered[i] || d.kind == DeviceKind::Mouse) continue;
        while (taken.find(next) != std::string::npos) ++next;
        // next passes 'Z' once every letter from E on is reserved or handed out; E to Z is 22
        // letters, so the 23rd unlettered key or stick fails here.
        if (next > 'Z') return "no drive letter is left for device " + std::to_string(i + 1);
        d.letter = next++;
    }
    return {};
}

// A device argument is exactly the name, or the name followed by '=' and a LIST.
struct DeviceOption {
    std::string_view name;
    DeviceKind kind;
};
constexpr DeviceOption kDeviceOptions[] = {{"--key", DeviceKind::Datakite},
                                           {"--stick", DeviceKind::Stick},
                                           {"--mouse", DeviceKind::Mouse}};

}  // namespace

std::string ParseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& options) {
    bool noKey = false;
    size_t keys = 0;
    // These run parallel to options.devices and tell fillDefaults which times and letters a LIST
    // set.
    std::vector<bool> timed, lettered;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Takes the next argument as the value and moves i past it; returns false when the flag is
        // the last argument.
        const auto takeValue = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string value;
        if (arg == "--help" || arg == "-h") {
            // These flags only record; parsing continues, and later errors are still returned.
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--no-key") {
            noKey = true;
        } else if (arg == "--family") {
            if (!takeValue(value)) return "--family needs a name";
            if (std::string e = dkformat::ParseFamily(value, options.family); !e.empty()) return e;
        } else if (arg == "--screenshots") {
            if (!takeValue(value) || value.empty()) return "--screenshots needs a folder";
            options.screenshots = value;
        } else {
            const DeviceOption* device = nullptr;
            for (const auto& d : kDeviceOptions) {
                // A prefix such as "--keys" matches neither form and falls through to the
                // unknown-argument error.
                if (arg == d.name || arg.starts_with(std::string(d.name) + "=")) device = &d;
            }
            if (device == nullptr) return "unknown argument " + quoted(arg);
            // keys is the number of keys before this one, so the second --key gets index 1 and a
            // distinct serial.
            DeviceSpec spec = defaultSpec(device->kind, keys);
            // Sentinels: a changed value afterwards shows the LIST set it; 0 can never be a parsed
            // letter, since parseLetter accepts only D to Z.
            spec.plugAtMs = kNotSet;
            spec.letter = 0;
            // Being longer than the name means '=' follows; "--key=" yields an empty LIST that
            // changes nothing.
            if (arg.size() > device->name.size()) {
                if (std::string e = applyList(arg.substr(device->name.size() + 1), spec);
                    !e.empty())
                    return std::string(device->name) + ": " + e;
            }
            timed.push_back(spec.plugAtMs != kNotSet);
            lettered.push_back(spec.letter != 0);
            keys += device->kind == DeviceKind::Datakite;
            options.devices.push_back(std::move(spec));
        }
    }
    if (keys > 0 && noKey) return "--no-key and --key exclude each other";
    if (keys == 0 && !noKey) {
        // The usual start: our key, one second after the window opens.
        options.devices.insert(options.devices.begin(), defaultSpec(DeviceKind::Datakite, 0));
        // Inserted untimed and unlettered at index 0, so fillDefaults gives it 1 s, and E unless a
        // LIST named E; every other untimed device moves one slot later.
        timed.insert(timed.begin(), false);
        lettered.insert(lettered.begin(), false);
    }
    // Runs before the unplug check so that defaulted plug times are compared too.
    if (std::string e = fillDefaults(options.devices, timed, lettered); !e.empty()) return e;
    for (const DeviceSpec& d : options.devices) {
        // An unplug at the plug time is refused as well: --key=unplug=1 alone fails against the
        // default 1 s.
        if (d.unplugAtMs && *d.unplugAtMs <= d.plugAtMs)
            return "unplug must come after the plug-in";
    }
    return {};
}

std::string LaunchUsage() {
    // The text is fixed and not built from the setter tables, so a new option needs an entry here
    // as well.
    return R"(Usage: zuzu-doduzir-sim [options]

Runs the Zuzu Doduzir on a simulated PC. Unless told otherwise one Datakite (256 MiB,
firmware 4.30) is plugged in at E: one second after start; its disk image lives in
$XDG_CACHE_HOME/zuzu-doduzir (or ~/.cache/zuzu-doduzir) and keeps what the program wrote.

  --family NAME        98, 98se, me, nt4, 2000sp2, 2000 or xp (default xp)
  --key[=LIST]         plug in a Datakite (repeatable; any --key replaces the default one)
  --stick[=LIST]       plug in another maker's USB stick
  --mouse[=LIST]       plug in a HID mouse (a device that is not a key)
  --no-key             plug in no Datakite
  --screenshots DIR    run a format by itself and save pictures of the windows in DIR
  --verbose            the program's debug output on the terminal (else in
                       zuzu-doduzir-sim.log beside the images)
  --help               this text
  --version            the program's version

LIST is comma-separated. For every device:
  at=SECONDS           plug-in time after start (default 1, 3, 5 ... in the order given)
  unplug=SECONDS       pull it out again at this time
For keys and sticks:
  letter=X             drive letter (default E, F, G ... in the order given)
For keys:
  size=SIZE            bytes with K, M or G, or sectors with s (default 256M)
  fw=X.YY[L]           firmware version (default 4.30)
  vendor=TEXT          vendor text, up to 8 characters (default Qor)
  product=TEXT         product text, up to 16 characters (default Datakite)
  serial=TEXT          serial number, up to 16 characters
  wp                   write protected
  private              private zone open
  state=N, bits=N      the device status words (state 1 or 2 forbids a format)
  image=FILE           the disk image (default datakite.img, datakite-2.img ... in the cache)
  memory               keep the key in memory instead of an image

Examples: a second key three seconds in; a firmware this program may not format:
  zuzu-doduzir-sim --key --key=at=3
  zuzu-doduzir-sim --key=fw=2.52
)";
}

}  // namespace zdsim
