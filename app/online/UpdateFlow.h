// The online update's document operations: fetch the forecast feed or the rates file
// from a content mirror, apply it to its store in one transaction, and, at most every
// ten days, look for a service message from the maker's server, kept pending until the
// view that started the update shows it. They run on the update's worker thread while
// the interface waits in its modal "Please wait..." dialog, and need no display.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpFetch.h"
#include "platform/time/UtcSource.h"
#include "shared/ContentLocation.h"

namespace tripora {

class CTriporaDoc;

// DownloadForecast: fetches "norvane.fcs" from mirror rand() % 10, applies it to
// TpWeather (creating the store when missing), runs the service-message step whatever
// the fetch gave, then tells the Today item to reload. True when the feed was fetched.
bool downloadForecast(CTriporaDoc& doc);

// DownloadRates: the same with "currency.dat" and TpCurrency; the Today item is not told.
bool downloadRates(CTriporaDoc& doc);

// ServiceMessageStep: decides from "Smsnc" whether a check is due, fetches the welcome
// text (first check) or the service message if modified since "Smsflm", updates both
// values, and replaces the document's pending message.
void serviceMessageStep(CTriporaDoc& doc);

// A service message as shown: the text before the first '|' is the title, the rest the
// body (its line feeds are line breaks); without '|' all of it is the title.
struct ServiceMessage {
    std::u16string title;
    std::u16string body;
};
ServiceMessage splitServiceMessage(std::string_view text);

// Takes the pending message out of the document (it is pending no more); nothing when
// none is pending or both its title and body are empty.
std::optional<ServiceMessage> takePendingMessage(CTriporaDoc& doc);

// Where and how the operations above fetch, and the clock they go by. The operations
// without settings use forDevice(): the device's content location, the default fetch
// limits and the device's clock.
struct UpdateSettings {
    // Nothing when the configured location is unusable (contentError says why): every
    // fetch then fails, as with no connection, and nothing is changed.
    std::optional<ContentLocation> content;
    std::string contentError;
    platform::FetchLimits limits;
    // The host's UTC source under the device's clock (its skew and zone apply on top).
    std::shared_ptr<const platform::UtcSource> clock = platform::defaultUtcSource();
    // Tell the Today item after a forecast update.
    bool notifyToday = true;

    static UpdateSettings forDevice();
};

// What one download did, for the tools that report it.
struct UpdateOutcome {
    bool fetched = false;  // the file came whole
    int status = 0;        // HTTP status of the file's fetch, 0 when no answer came
    int changed = 0;       // records written
    int unknown = 0;       // lines naming no record
    int rejected = 0;      // lines left unapplied (short, or a rate that is not a number)
    // Why nothing was stored: the content location is unusable, or the store refused the
    // change (then nothing in it changed and the download reports false).
    std::string error;
};

// As above, with explicit settings. A file that was fetched but could not be stored (a
// damaged or locked store, a full disk) leaves the store as it was and gives false.
bool downloadForecast(CTriporaDoc& doc, const UpdateSettings& settings, UpdateOutcome* outcome = nullptr);
bool downloadRates(CTriporaDoc& doc, const UpdateSettings& settings, UpdateOutcome* outcome = nullptr);
void serviceMessageStep(CTriporaDoc& doc, const UpdateSettings& settings);

// Writes "Last_Update" (key "Software\Norvane\Tripora\Currency") as the device's local
// date and time now: what a successful rates download is followed by.
void writeRatesUpdateTime(const UpdateSettings& settings);

// Paths on the content hosts.
inline constexpr char kFeedPath[] = "/content/tripora/weather/norvane.fcs?";
inline constexpr char kGzipFeedPath[] = "/content/tripora/weather/norvane.fcs.gz?";
inline constexpr char kRatesPath[] = "/content/tripora/currencies/currency.dat?";
inline constexpr char kWelcomePath[] = "/content/tripora/service/ppc/400/welcome.txt?";
inline constexpr char kMessagePath[] = "/content/tripora/service/ppc/400/message.txt?";
// How long after a service check the next one falls due.
inline constexpr int64_t kServiceCheckInterval = 864000;  // ten days, in seconds

}  // namespace tripora
