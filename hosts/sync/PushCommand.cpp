// `tripora-sync push`: one file to the device, as one synchronisation object.
#include <ostream>

#include "hosts/sync/DeviceDelivery.h"
#include "hosts/sync/SyncCommand.h"
#include "hosts/sync/SyncTool.h"
#include "platform/device/ReadFile.h"
#include "shared/SyncPacket.h"

namespace tripora::sync {

namespace {

// The desktop's downloads are far smaller; a file beyond this is no feed or rates file.
constexpr size_t kMaxObjectFile = 16 * 1024 * 1024;

}  // namespace

// args holds only the kind and the file, because the directory options were removed before this
// call.
int pushCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2 || (args[0] != "forecast" && args[0] != "rates")) {
        err << "tripora-sync: usage: push [--device DIR] forecast|rates FILE\n";
        return kExitUsage;
    }
    std::string text;
    // Reading is capped at 16 MiB. Any read failure other than TooLarge is reported as unreadable,
    // and every outcome except Ok exits with the usage code.
    switch (platform::readRegularFileUpTo(args[1], kMaxObjectFile, &text)) {
        case platform::ReadFileStatus::Ok:
            break;
        case platform::ReadFileStatus::TooLarge:
            err << "tripora-sync: " << args[1] << " is larger than " << kMaxObjectFile << " bytes\n";
            return kExitUsage;
        default:
            err << "tripora-sync: cannot read " << args[1] << "\n";
            return kExitUsage;
    }
    const uint32_t type = args[0] == "forecast" ? kSyncObjectForecast : kSyncObjectRates;
    bool installed = false;
    const DeviceDelivery delivery = deliverToDevice(encodeSyncPacket(type, text), &installed);
    // A non-empty error ends the command before any provider status is printed.
    if (!delivery.error.empty()) {
        err << "tripora-sync: " << delivery.error << "\n";
        return kExitUsage;
    }
    if (installed) err << "tripora-sync: registered the device provider on the device\n";
    printDelivery(delivery, out);
    // A refused setup only adds an explanation; the exit code still comes from delivered().
    if (delivery.setup && !TP_SUCCEEDED(*delivery.setup))
        err << "tripora-sync: the device refused the object: the program has not made its stores there yet\n";
    return delivery.delivered() ? kExitOk : kExitRefused;
}

}  // namespace tripora::sync
