#include "hosts/sync/TodayReport.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/time/DeviceClock.h"

namespace tripora::synctest {

using Clock = std::chrono::steady_clock;

bool waitFor(const std::function<bool()>& condition) {
    for (auto until = Clock::now() + std::chrono::seconds(30); Clock::now() < until;) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

testing::ChildProcess startShell(const std::filesystem::path& device, const std::filesystem::path& report,
                                 const std::vector<std::string>& env) {
    std::vector<std::string> all{"QT_QPA_PLATFORM=offscreen"};
    all.insert(all.end(), env.begin(), env.end());
    return testing::ChildProcess({testing::builtProgram("hosts/shell/tripora-shell").string(), "--device",
                                  device.string(), "--report", report.string()},
                                 all);
}

std::string makeHomeCity(const std::filesystem::path& device, const std::string& name) {
    const std::string tool = testing::builtProgram("tools/device/tripora-device").string();
    const auto cities = testing::runProcess({tool, "--device", device.string(), "db", "dump", "TpCity"});
    const std::regex record("\\{\"id\":([0-9]+),\"props\":\\{\"201\":\"" + name + "\"");
    std::smatch m;
    if (!std::regex_search(cities.out, m, record)) return "no city " + name + " in the store: " + cities.err;
    const auto set =
        testing::runProcess({tool, "--device", device.string(), "reg", "set",
                             "Software\\Norvane\\Tripora\\Clocks\\City", "City1", "--dword", m[1].str()});
    return set.exitCode == 0 ? "" : "reg set: " + set.err;
}

int refreshOf(const std::string& report) {
    return report.rfind("refresh ", 0) == 0 ? std::stoi(report.substr(8)) : -1;
}

std::vector<std::string> forecastColumns(const std::string& report) {
    static const std::regex text(R"re(^text (-?[0-9]+),(-?[0-9]+),[0-9]+,[0-9]+ (.*)$)re");
    static const std::regex weekday("Sun|Mon|Tue|Wed|Thu|Fri|Sat");
    static const std::regex temperatures(R"re(( {2}|-?[0-9]{2,})\.\.( {2}|-?[0-9]{2,}))re");
    std::map<int, std::pair<int, std::string>> days, temps;  // by left edge: top, text
    std::istringstream lines(report);
    std::smatch m;
    for (std::string l; std::getline(lines, l);) {
        if (!std::regex_match(l, m, text)) continue;
        const int x = std::stoi(m[1]), y = std::stoi(m[2]);
        const std::string shown = m[3];
        if (std::regex_match(shown, weekday)) days[x] = {y, shown};
        if (std::regex_match(shown, temperatures)) temps[x] = {y, shown};
    }
    std::vector<std::string> out;
    for (const auto& [x, day] : days) {
        const auto t = temps.find(x);
        out.push_back(day.second + " " +
                      (t != temps.end() && t->second.first > day.first ? t->second.second : "?"));
    }
    return out;
}

std::string celsiusText(int fahrenheit) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.2d", static_cast<int>(std::trunc((fahrenheit - 32) * 5.0 / 9.0)));
    return buffer;
}

std::vector<std::string> expectedColumns(int firstWeekday, const std::vector<std::pair<int, int>>& days) {
    static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::vector<std::string> out;
    for (size_t k = 0; k < days.size(); ++k) {
        out.push_back(std::string(names[(firstWeekday + k) % 7]) + " " + celsiusText(days[k].first) + ".." +
                      celsiusText(days[k].second));
    }
    return out;
}

SystemTime deviceToday(const std::filesystem::path& device, const std::string& utcIso) {
    const auto fixed = std::make_shared<platform::FixedUtcSource>(*platform::parseIsoSeconds(utcIso) * 1000);
    SystemTime today = SystemTime::fromSeconds(platform::DeviceClock(device, fixed).localSeconds());
    today.hour = today.minute = today.second = 0;
    return today;
}

int weekdayOf(const SystemTime& date) {
    std::tm civil{};
    const std::time_t seconds = *date.toSeconds();
    return ::gmtime_r(&seconds, &civil) ? civil.tm_wday : -1;
}

}  // namespace tripora::synctest
