// The desktop side of tripora-sync: register, unregister, options and run.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>

#include "hosts/sync/DesktopProvider.h"
#include "hosts/sync/DeviceDelivery.h"
#include "hosts/sync/DeviceProvider.h"
#include "hosts/sync/HostNotify.h"
#include "hosts/sync/SyncCommand.h"
#include "hosts/sync/SyncConnection.h"
#include "hosts/sync/SyncTool.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/device/SystemFiles.h"
#include "platform/registry/Registry.h"
#include "platform/text/Utf.h"

namespace tripora::sync {

namespace {

// The desktop hive of this process, shared with the providers it loads.
std::shared_ptr<platform::RegistryHive> openDesktop(std::ostream& err) {
    // Sets the environment before any provider library is loaded, so those libraries see the same
    // desktop and device directories as this process.
    shareDirectoriesWithProviders();
    std::string error;
    auto hive = platform::RegistryHive::desktop(&error);
    if (!hive) err << "tripora-sync: the desktop registry cannot be used: " << error << "\n";
    return hive;
}

// The registered provider, loaded, and the device it serves.
struct ProviderForDevice {
    // Owns the loaded provider; the library itself stays mapped even after this is destroyed.
    std::unique_ptr<DesktopProvider> provider;
    TpInterfaceId classId{};
    std::u16string deviceId;
};

// Nothing, after saying why, when the desktop registry, the provider or the device's
// identity cannot be had.
std::optional<ProviderForDevice> providerForDevice(std::ostream& err) {
    // The steps run in order (registry, registration, library, device identity), and the first one
    // to fail is reported on err.
    auto hive = openDesktop(err);
    if (!hive) return std::nullopt;
    std::string error;
    const auto registration = DesktopProvider::registered(*hive, &error);
    if (!registration) {
        err << "tripora-sync: " << error << "\n";
        return std::nullopt;
    }
    ProviderForDevice p;
    p.classId = registration->classId;
    p.provider = DesktopProvider::load(registration->library, &error);
    if (!p.provider) {
        err << "tripora-sync: " << error << "\n";
        return std::nullopt;
    }
    // An empty identity counts as failure, with error saying why.
    p.deviceId = deviceIdentity(&error);
    if (p.deviceId.empty()) {
        err << "tripora-sync: " << error << "\n";
        return std::nullopt;
    }
    return p;
}

// The running program's path, which the desktop registry keeps as the sync manager's
// command line so that the provider's removal can ask a running one to quit.
std::u16string programPath() {
    // Read from /proc/self/exe; empty when the link cannot be read.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::u16string() : text::fromUtf8(exe.string());
}

// Where a running connection of this desktop leaves its process id.
std::filesystem::path hostPidFile() { return platform::desktopDirectory() / "sync-host.pid"; }

// Marks this process as the desktop's running sync manager for as long as it lives.
class RunningHostMark final {
public:
    // Truncates and writes this process's id, so the file holds only the latest host; the
    // destructor removes it when the mark goes out of scope.
    RunningHostMark() { std::ofstream(hostPidFile(), std::ios::trunc) << getpid() << "\n"; }
    ~RunningHostMark() {
        std::error_code ec;
        std::filesystem::remove(hostPidFile(), ec);
    }
};

}  // namespace

// Registers the desktop provider and then the device provider. A failed DllRegisterServer does not
// stop the device step; the result is kExitOk only when both succeed.
int registerCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "tripora-sync: usage: register [--desktop DIR] [--device DIR]\n";
        return kExitUsage;
    }
    auto hive = openDesktop(err);
    if (!hive) return kExitUsage;
    const auto library = platform::resolveSystemLibrary(kDesktopProviderName);
    if (!library) {
        err << "tripora-sync: libTPDesktop.so is not installed beside this program\n";
        return kExitUsage;
    }
    std::string error;
    auto provider = DesktopProvider::load(*library, &error);
    if (!provider) {
        err << "tripora-sync: " << error << "\n";
        return kExitUsage;
    }
    platform::RegKey appPath;
    // The sync manager's command line is written only when the key can be created; a failure here
    // is not reported. The quotes keep a path containing spaces as one argument.
    if (hive->createKey(platform::RegRoot::LocalMachine, platform::sync::kSyncManagerAppPathKey, &appPath) ==
        platform::RegStatus::Ok)
        appPath.setString(u"", u"\"" + programPath() + u"\"");
    // registerServer() returns the export, which is then called with no arguments.
    const TpStatus desktop = provider->registerServer()();
    out << "DllRegisterServer " << statusHex(desktop) << " (" << library->string() << ")\n";

    const auto deviceLibrary = platform::resolveSystemLibrary(kDeviceProviderName);
    std::unique_ptr<DeviceProvider> device =
        deviceLibrary ? DeviceProvider::load(*deviceLibrary, &error) : nullptr;
    if (!device) {
        // error is appended only when the library was found, since it is set only by a failed
        // load.
        err << "tripora-sync: the device provider cannot be loaded" << (deviceLibrary ? ": " + error : "")
            << "\n";
        return kExitUsage;
    }
    const int32_t registered = device->registerActiveSync()();
    out << "RegisterActiveSync " << registered << " (" << platform::deviceDirectory().string() << ")\n";
    return TP_SUCCEEDED(desktop) && registered != 0 ? kExitOk : kExitRefused;
}

int unregisterCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "tripora-sync: usage: unregister [--desktop DIR]\n";
        return kExitUsage;
    }
    auto hive = openDesktop(err);
    if (!hive) return kExitUsage;
    std::string error;
    // A failed lookup is not fatal: the next step falls back to the library installed beside the
    // program.
    auto registration = DesktopProvider::registered(*hive, &error);
    // A provider that is only partly registered is removed by the library beside us.
    std::filesystem::path library;
    if (registration) {
        library = registration->library;
    } else if (auto resolved = platform::resolveSystemLibrary(kDesktopProviderName)) {
        library = *resolved;
    } else {
        err << "tripora-sync: " << error << "\n";
        return kExitUsage;
    }
    auto provider = DesktopProvider::load(library, &error);
    if (!provider) {
        err << "tripora-sync: " << error << "\n";
        return kExitUsage;
    }
    const TpStatus status = provider->unregisterServer()();
    out << "DllUnregisterServer " << statusHex(status) << "\n";
    return TP_SUCCEEDED(status) ? kExitOk : kExitRefused;
}

int optionsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "tripora-sync: usage: options [--desktop DIR] [--device DIR]\n";
        return kExitUsage;
    }
    std::optional<ProviderForDevice> p = providerForDevice(err);
    if (!p) return kExitUsage;
    TpStatus status = TP_S_OK;
    // The store's reference belongs to this command and is released once the dialog returns.
    TpReplStore* store = p->provider->createStore(p->classId, &status);
    if (store == nullptr) {
        err << "tripora-sync: the provider made no store (" << statusHex(status) << ")\n";
        return kExitRefused;
    }
    // notify must outlive every call on the store, and Initialize comes before the dialog.
    HostNotify notify(p->deviceId);
    store->ops->Initialize(store, notify.notify(), 0);
    status = store->ops->ActivateDialog(store, 0, 0, nullptr, nullptr);
    store->ops->Release(store);
    out << "ActivateDialog " << statusHex(status) << (TP_SUCCEEDED(status) ? " saved" : " not saved") << "\n";
    return TP_SUCCEEDED(status) ? kExitOk : kExitRefused;
}

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "tripora-sync: usage: run [--desktop DIR] [--device DIR]\n";
        return kExitUsage;
    }
    std::optional<ProviderForDevice> p = providerForDevice(err);
    if (!p) return kExitUsage;
    out << "provider " << p->provider->file().string() << "\n";
    // Lives for the whole connection, so a /quit from another process can find and signal this
    // one.
    RunningHostMark mark;
    const ConnectionResult result = runConnection(*p->provider, p->classId, p->deviceId, out, err);
    // A connection that never started prints no summary.
    if (!result.started) return kExitRefused;
    out << "done: " << result.objectsDelivered << " delivered, " << result.objectsFailed << " not written\n";
    return result.objectsFailed == 0 ? kExitOk : kExitRefused;
}

int quitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "tripora-sync: usage: /quit [--desktop DIR]\n";
        return kExitUsage;
    }
    std::ifstream file(hostPidFile());
    pid_t pid = 0;
    // Ids 0 and 1 are refused because kill would reach a process group or init; the file naming
    // this very process also counts as nothing running.
    if (!(file >> pid) || pid <= 1 || pid == getpid()) {
        out << "no synchronisation is running\n";
        return kExitOk;
    }
    // Only a sync manager of this program is asked, never a process that took its number.
    std::error_code ec;
    // Compares the process's executable with this program's, so a process that reused the id is
    // left alone.
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec || text::fromUtf8(exe.string()) != programPath()) {
        out << "no synchronisation is running\n";
        return kExitOk;
    }
    // The result of kill is not checked; the message is printed in any case.
    kill(pid, SIGTERM);
    out << "asked the running synchronisation (" << pid << ") to quit\n";
    return kExitOk;
}

}  // namespace tripora::sync
