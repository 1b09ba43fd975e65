/*
 * Maps the instrument's menus to the numbers its protocol uses. A setting is addressed by a menu
 * number and an item number within that menu, and where its value is a choice, an Enumeration
 * turns the model's name into the wire number and back. The numbers are plain default values, and
 * callers reach the shared map by const reference through menuStructure().
 */
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace orvex {

// A protocol enumeration: the model holds member names, the wire carries their numbers.
class Enumeration {
public:
    Enumeration(std::vector<std::pair<QString, int>> members) : members_(std::move(members)) {}

    // Gives nothing for an unknown name. The match is exact, including upper and lower case.
    std::optional<int> numberOf(const QString& name) const;
    // Takes a double and compares it exactly with the integers, so for a two-member list 1.0 finds
    // the second member while 1.5 or 7 gives nothing.
    std::optional<QString> nameOf(double number) const;
    bool contains(const QString& name) const { return numberOf(name).has_value(); }
    const std::vector<std::pair<QString, int>>& members() const { return members_; }

private:
    std::vector<std::pair<QString, int>> members_;
};

// The instrument's front-panel menus: menu numbers, item numbers and enumerations.
struct MenuStructure {
    struct {
        int general = 0;
        int config = 1;
        int network = 3;
        int uniform = 4;
        int train = 7;
        int eventlist = 8;
        int event = 10;  // event n is menu 9 + n
    } orvexMenu;

    struct {
        int mode = 0;
        int monitor = 1;
        int trigger = 2;
        int autoMode = 3;  // "auto" on the instrument
        int save = 4;
        int output = 5;
    } general;

    // Item numbers need not be consecutive: here they go from 2 straight to 6.
    struct {
        int periodOrFreq = 0;
        int sync1 = 1;
        int sync2 = 2;
        int serialNumber = 6;
    } config;

    struct {
        int address = 0;
        int subnet = 1;
        int gateway = 2;
        int pinNumber = 3;
    } network;

    struct {
        int eventNumber = 0;
        int MAC = 1;
    } uniform;

    struct {
        int trainType = 0;
        int delay = 1;
        int duration = 2;
        int period = 3;
        int quantity = 4;
        int offsetOrHold = 5;
        int level = 6;
    } train;

    // Items of the same name differ between menus, so take them from the right struct: delay is 3
    // here but 1 in the train menu, and period is 5 here but 3 there.
    struct {
        int eventID = 0;
        int libID = 1;
        int eType = 2;
        int delay = 3;
        int quantity = 4;
        int period = 5;
        int dur1 = 6;
        int amp1 = 7;
        int intr = 8;
        int dur2 = 9;
        int amp2 = 10;
    } event;

    // Item of each mixed-list slot 1..20 in menu 8 (items 15 to 22 are not slots).
    std::array<int, 20> eventList{5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                  23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

    // Each name carries its number explicitly, so reordering the entries changes no lookup, while
    // changing a number changes what the name stands for on the wire.
    Enumeration mode{{{"intVolt", 0},
                      {"intCurrent", 1},
                      {"ext20VperV", 2},
                      {"ext10mAperV", 3},
                      {"ext1mAperV", 4},
                      {"ext100uAperV", 5}}};
    Enumeration monitor{{{"scale100mVperV", 0},
                         {"scale1VperV", 1},
                         {"scale10VperV", 2},
                         {"scale20VperV", 3},
                         {"scale100uAperV", 4},
                         {"scale1mAperV", 5},
                         {"scale10mAperV", 6},
                         {"scale100mAperV", 7}}};
    Enumeration trigger{{{"rising", 0}, {"falling", 1}}};
    Enumeration autoMode{{{"none", 0}, {"count", 1}, {"fill", 2}}};
    // On is 0 and off is 1, so the number must not be read as a truth value.
    Enumeration output{{{"on", 0}, {"off", 1}}};
    Enumeration periodOrFreq{{{"period", 0}, {"frequency", 1}}};
    Enumeration durOrCount{{{"duration", 0}, {"counts", 1}}};
    Enumeration sync{{{"trainDelay", 0},
                      {"trainDuration", 1},
                      {"eventDelay", 2},
                      {"eventDuration1", 3},
                      {"eventDuration2", 4},
                      {"eventDuration3", 5},
                      {"eventWidth", 6},
                      {"clockuS", 7},
                      {"clockmS", 8}}};
    Enumeration tType{{{"uniform", 0}, {"mixed", 1}}};
    // Hold is 0 and offset is 1, the reverse of the order in the field's name.
    Enumeration offsetOrHold{{{"hold", 0}, {"offset", 1}}};
    Enumeration eType{{{"monophasic", 0}, {"biphasic", 1}, {"asymm", 2}, {"ramp", 3}}};

    // Event numbers count from 1: event 1 gives 10 - 1 + 1 = 10 and event 3 gives 12. The range of
    // n is not checked here.
    int eventMenu(int n) const { return orvexMenu.event - 1 + n; }
};

// The one menu map of the "orvexq7-M2F1." module set.
const MenuStructure& menuStructure();

}  // namespace orvex
