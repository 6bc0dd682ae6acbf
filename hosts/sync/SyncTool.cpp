#include "hosts/sync/SyncTool.h"

#include <cstdlib>
#include <iterator>
#include <ostream>

#include "hosts/sync/SyncCommand.h"
#include "platform/device/DeviceDirectory.h"

namespace tripora::sync {

namespace {

const SyncCommand kCommands[] = {
    {"push", "[--device DIR] forecast|rates FILE",
     "deliver FILE to the device's sync provider as one object; prints its statuses", pushCommand},
    {"register", "[--desktop DIR] [--device DIR]",
     "register the desktop provider (libTPDesktop.so) and the device provider", registerCommand},
    {"unregister", "[--desktop DIR]",
     "remove the desktop provider's registration and its per-device settings", unregisterCommand},
    {"options", "[--desktop DIR] [--device DIR]", "the desktop provider's settings dialog for the device",
     optionsCommand},
    {"run", "[--desktop DIR] [--device DIR]",
     "one connection: the desktop provider fetches the content, the device provider applies it", runCommand},
    {"/quit", "[--desktop DIR]", "ask a running connection of the desktop to end", quitCommand},
};

void printUsage(std::ostream& out) {
    out << "Usage: tripora-sync COMMAND [options] ARGUMENTS...\n"
           "The synchronisation manager of the Tripora device and desktop.\n\nCommands:\n";
    for (const auto& c : kCommands)
        out << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
    out << "\nOptions:\n"
           "  --device DIR   the device directory (default: $TRIPORA_DEVICE, ~/.local/share/tripora/device)\n"
           "  --desktop DIR  the desktop directory (default: $TRIPORA_DESKTOP, ~/.config/tripora/desktop)\n"
           "Exit codes: 0 done, 1 refused by the provider, 2 bad arguments or nothing to load.\n";
}

// Takes `--NAME DIR` or `--NAME=DIR` at args[*i]; false when the argument is not it.
bool takeDirectoryOption(const std::vector<std::string>& args, size_t* i, const std::string& name,
                         std::string* value, bool* missing) {
    const std::string& a = args[*i];
    if (a == name) {
        if (*i + 1 >= args.size() || args[*i + 1].empty())
            *missing = true;
        else
            *value = args[++*i];
        return true;
    }
    if (a.rfind(name + "=", 0) == 0) {
        *value = a.substr(name.size() + 1);
        *missing = value->empty();
        return true;
    }
    return false;
}

}  // namespace

int runSyncTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        printUsage(err);
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(out);
        return kExitOk;
    }
    const SyncCommand* command = nullptr;
    for (const auto& c : kCommands) {
        if (args[0] == c.name) command = &c;
    }
    if (!command) {
        err << "tripora-sync: unknown command '" << args[0] << "' (see tripora-sync --help)\n";
        return kExitUsage;
    }
    std::vector<std::string> rest;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string dir;
        bool missing = false;
        if (takeDirectoryOption(args, &i, "--device", &dir, &missing)) {
            if (missing) {
                err << "tripora-sync: --device needs a directory\n";
                return kExitUsage;
            }
            platform::setDeviceDirectory(std::filesystem::absolute(dir));
        } else if (takeDirectoryOption(args, &i, "--desktop", &dir, &missing)) {
            if (missing) {
                err << "tripora-sync: --desktop needs a directory\n";
                return kExitUsage;
            }
            platform::setDesktopDirectory(std::filesystem::absolute(dir));
        } else {
            rest.push_back(args[i]);
        }
    }
    return command->run(rest, out, err);
}

}  // namespace tripora::sync
