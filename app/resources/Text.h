// The program's own texts that code refers to by name: labels, list entries and
// messages, exactly as the user sees them. Longer tables live in strings/.
#pragma once

namespace tripora::text {

inline constexpr char16_t kAllCategories[] = u"All Categories";
inline constexpr char16_t kNoCategories[] = u"No Categories";
inline constexpr char16_t kEditCategories[] = u"Edit Categories...";
inline constexpr char16_t kVersionLine[] = u"Tripora 2003 Standard Edition (v 4.0.2)";

// The alarm's notification page (string 65038): the message, then its two answers as
// buttons named by their commands; %1 is the message, %2 and %3 the commands.
inline constexpr char16_t kAlarmPage[] =
    u"<html><body><p>%1</p><p align=right><input type=button name='cmd:%2' value='Dissmiss'>&nbsp;"
    u"<input type=button name='cmd:%3' value='Snooze'></p></body></html>";
inline constexpr char16_t kAlarmTitle[] = u"Tripora Alarm";

inline constexpr char16_t kNoItemsToDisplay[] = u"No items to display.";

// The Edit Categories dialog.
inline constexpr char16_t kEditCategoriesCaption[] = u"Edit Categories";
inline constexpr char16_t kCategoryNameColumn[] = u"Category Name";
inline constexpr char16_t kAdd[] = u"Add";
inline constexpr char16_t kDelete[] = u"Delete";

// City Details.
inline constexpr char16_t kCityDetailsCaption[] = u"City Details";
inline constexpr char16_t kCityNameLabel[] = u"Name:";
inline constexpr char16_t kCountryLabel[] = u"Country:";
inline constexpr char16_t kLongitudeLabel[] = u"Longtitude:";  // sic, as the dialog has always said
inline constexpr char16_t kLatitudeLabel[] = u"Latitude:";
inline constexpr char16_t kTimeZoneLabel[] = u"Time Zone:";
inline constexpr char16_t kWeatherCodeLabel[] = u"Weather Code:";
inline constexpr char16_t kEast[] = u"East";
inline constexpr char16_t kWest[] = u"West";
inline constexpr char16_t kNorth[] = u"North";
inline constexpr char16_t kSouth[] = u"South";
inline constexpr char16_t kOk[] = u"OK";
inline constexpr char16_t kCancel[] = u"Cancel";
inline constexpr char16_t kDeleteEllipsis[] = u"Delete...";
inline constexpr char16_t kMissingDataCaption[] = u"Missing Data";
inline constexpr char16_t kOoopsCaption[] = u"Ooops";
inline constexpr char16_t kEnterCityName[] = u"You must enter the city name!";
inline constexpr char16_t kEnterCountry[] = u"Please write the name of the country";
inline constexpr char16_t kEnterLongitude[] = u"Please write longitude";
inline constexpr char16_t kEnterLatitude[] = u"Please write latitude";
inline constexpr char16_t kInvalidLongitude[] =
    u"Invalid longitude please insert a number between 0\u00B0-180\u00B0";
inline constexpr char16_t kInvalidLongitudeMinute[] =
    u"Invalid longitude minute please insert a number between 0'-59'";
inline constexpr char16_t kInvalidLatitude[] =
    u"Invalid Latitude please insert a number between 0\u00B0-90\u00B0";
inline constexpr char16_t kInvalidLatitudeMinute[] =
    u"Invalid Latitude minute please insert a number between 0'-59'";
inline constexpr char16_t kDeleteCityCaption[] = u"Delete City";
inline constexpr char16_t kDeleteSelectedCity[] = u"Delete selected city?";
// A new city's weather code: no feed carries it, so the city has no forecast.
inline constexpr char16_t kNoWeatherCode[] = u"-?";

// The city list.
inline constexpr char16_t kEditCitiesCaption[] = u"Edit Cities...";
inline constexpr char16_t kCityColumn[] = u"CITY";
inline constexpr char16_t kGmtColumn[] = u"GMT";
inline constexpr char16_t kDstColumn[] = u"DST";
inline constexpr char16_t kDaylightSupported[] = u"SUP";
inline constexpr char16_t kDaylightNotApplicable[] = u"N/A";
inline constexpr char16_t kDone[] = u"Done";
inline constexpr char16_t kNew[] = u"New";

// The Weather Forecast dialog.
inline constexpr char16_t kForecastCaption[] = u"Weather Forecast";
inline constexpr char16_t kHighLabel[] = u"High:";
inline constexpr char16_t kLowLabel[] = u"Low:";
inline constexpr char16_t kUpdatedLabel[] = u"Updated:";
inline constexpr char16_t kSynchronizeForWeather[] = u"Synchronize for updated weather!";
// The credit the sources' licences ask for (MET Norway: CC BY 4.0 / NLOD; the ECB's
// reference rates: free reuse with the source named).
inline constexpr char16_t kForecastCredit[] = u"Weather data from MET Norway (CC BY 4.0)";
inline constexpr char16_t kRatesCredit[] = u"Euro reference rates from the European Central Bank";
inline constexpr char16_t kGetUpdatedForecast[] = u"Get Updated Forecast...";
// Appended to a city's name in the main window's title while its forecast shows.
inline constexpr char16_t kForecastTitleSuffix[] = u" Forecast";
// Put before the city's name in the main window's title while the map shows its forecast.
inline constexpr char16_t kForecastForPrefix[] = u"Forecast for ";

// Updates.
inline constexpr char16_t kUpdatingForecast[] = u"Updating Forecast";
inline constexpr char16_t kUpdatingCurrencies[] = u"Updating Currencies";
inline constexpr char16_t kPleaseWait[] = u"Please wait...";
inline constexpr char16_t kUpdateFailed[] =
    u"Update Failed, Please make sure you are connected to the internet.";

}  // namespace tripora::text
