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

}  // namespace tripora
