/*
 * Turns results of the program into JSON objects, one function for each kind of result. The
 * functions only read their argument and give the same keys whatever it holds, so a consumer finds
 * an empty list or null rather than a missing key. line() then makes the bytes to print from such
 * an object.
 */
#include "core/notebook/json_output.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orvex::jsonOutput {

QJsonObject status(const Instrument& instrument) {
    const ConditionFlags& flags = instrument.condition;
    // The serial number as a download's snapshot holds it: a number, as the instrument reads it.
    return {
        {"revision", instrument.Revision},
        {"serial", instrument.SerialNumber},
        {"active", instrument.Active},
        {"Vmon", flags.Vmon},
        {"Imon", flags.Imon},
        {"FPGAgen", flags.FPGAgen},
        {"FPGArun", flags.FPGArun},
        {"Enable", flags.Enable},
        {"FrontPanelFreeRun", flags.FrontPanelFreeRun},
        {"RelayClosed", flags.RelayClosed},
        {"FrontPanelChanged", flags.FrontPanelChanged},
    };
}

QJsonObject differences(const InStep& inStep) {
    QJsonArray list;
    // Differences are passed on in this one state; in the others the list stays empty, so an empty
    // list alone does not mean that the settings match.
    if (inStep.state == InStep::State::NotInStep) {
        for (const SettingDifference& d : inStep.differences) {
            list.append(QJsonObject{
                {"block", d.block}, {"key", d.key}, {"given", d.screen}, {"held", d.instrument}});
        }
    }
    // Either verdict needs values to compare, so both count as read back; any other state gives
    // false here and for "in_step".
    const bool readBack =
        inStep.state == InStep::State::InStep || inStep.state == InStep::State::NotInStep;
    return {{"read_back", readBack},
            {"in_step", inStep.state == InStep::State::InStep},
            {"differences", list}};
}

QJsonObject timingProblems(const std::vector<TimingProblem>& problems) {
    QJsonArray list;
    for (const TimingProblem& p : problems)
        list.append(QJsonObject{{"block", p.block}, {"setting", p.setting}, {"text", p.text}});
    return {{"problems", list}};
}

QJsonObject envelope(const EnvelopeReport& report) {
    QJsonArray list;
    for (const EnvelopeBreach& b : report.breaches)
        list.append(QJsonObject{{"block", b.block}, {"setting", b.setting}, {"text", b.text}});
    return {{"breaches", list},
            {"envelope", report.limits ? QJsonValue(envelopeToJson(*report.limits))
                                       : QJsonValue(QJsonValue::Null)},
            {"lab_envelope",
             report.lab.present ? QJsonValue(report.lab.path) : QJsonValue(QJsonValue::Null)}};
}

// Compact JSON has no line breaks of its own and escapes those inside strings, so the added one
// ends the line.
QByteArray line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n";
}

}  // namespace orvex::jsonOutput
