// Delivering one object to the device provider the way the sync service does:
// InitObjType("Tripora") for a handler, Setup (a write), one SetPacket with the whole
// object, Reset, Release, and the closing InitObjType with a null name. When Setup fails
// the object is not delivered (no SetPacket, no Reset), as the service skips it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/sync/DeviceProvider.h"
#include "platform/sync/ReplObjHandler.h"

namespace tripora::sync {

struct DeviceDelivery {
    std::string error;  // the provider could not be found or loaded; nothing was called
    int32_t init = 0;   // InitObjType's result
    bool gotHandler = false;
    std::optional<TpStatus> setup;
    std::optional<TpStatus> setPacket;
    std::optional<TpStatus> reset;
    std::optional<uint32_t> release;  // the count Release returned
    std::optional<int32_t> close;     // the closing InitObjType's result

    // The object reached the device's stores: every step was called and succeeded.
    bool delivered() const;
};

// Delivers `packet` to a loaded provider.
DeviceDelivery deliverPacket(const DeviceProvider& provider, const std::vector<uint8_t>& packet);

// The provider registered on the device of this process (the device directory's
// registry), loaded. A device on which no provider was registered yet gets the system's
// own (TPDevice.dll) registered first, as installing it would; *installed (when given)
// says whether that happened. Null with the reason in *error when it cannot be found or
// loaded.
std::unique_ptr<DeviceProvider> loadDeviceProvider(std::string* error, bool* installed = nullptr);

// Delivers `packet` to the provider registered on the device of this process, loaded
// for this one delivery (see loadDeviceProvider).
DeviceDelivery deliverToDevice(const std::vector<uint8_t>& packet, bool* installed = nullptr);

// A status code as printed: "0x" and eight upper-case hex digits.
std::string statusHex(TpStatus status);

// The statuses, one step a line: "InitObjType 1", "Setup 0x00000000", ...,
// "InitObjType(null) 1". Steps not reached are left out.
void printDelivery(const DeviceDelivery& delivery, std::ostream& out);

}  // namespace tripora::sync
