// One connection of a device to the desktop, as the sync manager makes it:
//  1. create the store through the provider's class factory; Initialize it with a
//     notify object for the device's partnership; GetStoreInfo;
//  2. ReportStatus 1 (synchronisation begins); GetFolderInfo for "Tripora"; IsFolderChanged;
//  3. when changed: FindFirstItem / FindNextItem until no more, FindItemClose;
//  4. per item: the handler's Setup (read), GetPacket, the packet delivered to the
//     device provider; when the device refuses or fails it, ReportStatus 16 for the item;
//     the handler's Reset; the item freed;
//  5. ReportStatus 6 (the store is about to be released); Release.
// Every step is printed, one line each, as it happens.
#pragma once

#include <iosfwd>
#include <string>

#include "hosts/sync/DesktopProvider.h"

namespace tripora::sync {

struct ConnectionResult {
    bool started = false;  // the store was created
    int itemsListed = 0;
    int objectsDelivered = 0;
    int objectsFailed = 0;  // refused or failed by the device (reported with status 16)
};

ConnectionResult runConnection(const DesktopProvider& provider, const TpInterfaceId& classId,
                               const std::u16string& deviceId, std::ostream& out, std::ostream& err);

}  // namespace tripora::sync
