// The provider's registration in the desktop registry hive: with the sync manager (the
// object type "Tripora" below the synchronisation objects key) and with the component
// registry (the class, its ProgIDs and the library path under the classes root), and
// its removal.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sync/ReplStore.h"

namespace tripora::desktop {

// Registers the provider whose library file is `library`. In order, stopping at the
// first failure with a message box naming it and the result 0x8000FFFF:
//  1. create or open the object type's key   "Could not open key"
//  2. its default value "Tripora Provider"   "Could not write default string"
//  3. "Display Name" "Tripora"               "Could not write display name"
//  4. "Plural Name" "Triporas"               "Could not write plural name"
//  5. "Store" "TPDesktop.ActiveSyncEg"       "Could not write store name"
//  6. "Disabled" 0                           "Could not write disabled status"
//  7. "DefaultIcon" library + ",-7000"       "Could not write icon name"
// (the strings of 2 to 5 and 7 without their NUL); then the three classes-root keys
// (CLSID\{id}, the ProgID and the version-independent ProgID), whose failures are not
// reported. 0 on success.
TpStatus registerProvider(const std::filesystem::path& library);

// Asks a running sync manager to quit (its command line from the App Paths key plus
// " /quit"), deletes the "Tripora" key below every partnership of every profile, the
// object type's key and the three classes-root keys. Returns 0.
TpStatus unregisterProvider();

// The file of the library (or program) that holds this code.
std::filesystem::path providerLibraryPath();

// Splits a command line into its words: spaces separate them, double quotes group.
std::vector<std::string> splitCommandLine(const std::string& line);

}  // namespace tripora::desktop
