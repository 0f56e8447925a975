// The programming cables Tarvik knows by name, and the user's own: each a row with its
// wiring (platform/AdapterWiring.h). The table itself is data, in AdapterTable.cpp; the
// user's rows come from $XDG_CONFIG_HOME/tarvik/adapters.conf:
//
//   # a comment; blank lines are ignored
//   default = mycable              the adapter used when none is chosen
//   mycable = reset=~4,sck=3,mosi=2,miso=10,vcc=5,buff=6
//
// A user's row takes a name of letters, digits, '-' and '_' that the table does not
// already have; the wiring is the text form of platform/AdapterWiring.h. A line that is
// not understood makes the whole file an error that names the line.
#pragma once

#include "platform/AdapterWiring.h"

#include <optional>
#include <string>
#include <vector>

namespace isp {

struct Adapter {
    std::string name;
    std::string description; // what the cable is, in a few words
    platform::AdapterWiring wiring;
    bool user = false; // from the user's adapters file
};

// The table, Tarvik's own cable first.
const std::vector<Adapter>& AdapterTable();
// Tarvik's own cable, "tarvik": SCK on D0, RESET on D1, MOSI on STROBE, MISO on ACK.
const Adapter& DefaultAdapter();
inline constexpr const char* kDefaultAdapterName = "tarvik";

struct UserAdapters {
    std::vector<Adapter> rows;
    std::string defaultName; // empty when the file names none
};

struct UserAdaptersResult {
    bool ok = true;
    std::string message; // "PATH line N: reason" when not ok
    UserAdapters adapters;
};

// $XDG_CONFIG_HOME/tarvik/adapters.conf.
std::string UserAdaptersPath();
// The user's rows from `text`, read from `path` (named in messages).
UserAdaptersResult ParseUserAdapters(const std::string& text, const std::string& path);
// The same from the file; a file that does not exist holds no rows.
UserAdaptersResult ReadUserAdapters(const std::string& path);

// The table followed by the user's rows.
class AdapterCatalogue {
public:
    AdapterCatalogue() = default;
    explicit AdapterCatalogue(UserAdapters user) : m_user(std::move(user)) {}

    std::vector<Adapter> All() const;
    const Adapter* Find(const std::string& name) const;
    // The adapter when none is chosen: the user's default, else Tarvik's own.
    std::string DefaultName() const {
        return m_user.defaultName.empty() ? kDefaultAdapterName : m_user.defaultName;
    }
    // Every name, for messages: "tarvik, bsd, stk200, ...".
    std::string Names() const;
    // Fills `wiring` with the named adapter's and returns empty, or returns the reason.
    std::string Lookup(const std::string& name, platform::AdapterWiring& wiring) const;

private:
    UserAdapters m_user;
};

} // namespace isp
