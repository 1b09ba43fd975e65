#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

#include "app/ui/batch_progress.h"
#include "app/ui/menu_tooltip.h"
#include "display/color.h"
#include "display/frame_clock.h"
#include "display/group.h"

namespace orvex {

class Image;
class Instrument;
class RoundedRect;
class SceneManager;
class StopAllControl;
class Text;
struct TextStyle;
struct TouchEvent;

// The strip across the top of the working screens: upload, download, the link and danger
// indicators, the status text, stop all, the trigger buttons and the navigation buttons. It always
// acts on the current instrument, which it fetches again at every update.
class TopMenuBar : public Group {
    Q_DECLARE_TR_FUNCTIONS(TopMenuBar)

public:
    static constexpr double kPressedOpacity = 0.5;
    static constexpr double kSingleTriggerLitMs = 500;
    static constexpr double kSpinDegreesPerFrame = 3;
    static constexpr double kFadeMs = 400;
    static constexpr double kVerifiedShownMs = 3000;

    struct Options {
        double midX = 0, midY = 0, mWidth = 0, mHeight = 0, divLineX = 0;
        double bWidth = 0, bHeight = 0;  // 0.045 of the screen width, square
        QString font;
        double fontSize = 0;
        Color fontColor = Color(0, 0, 0, 0.75);
        Color stroke = Color(0, 0, 0, 0.8);
        double strokeWidth = 3;
        // The instrument the bar shows and drives, asked on every update; when not given, the
        // registry's current one.
        std::function<Instrument*()> instrument;

        // The layout every screen passes, with the application's font.
        static Options fromLayout();
    };

    // Sizes left at 0 take their defaults: the screen's centre and size, the divider at half
    // the screen width, buttons 0.045 of the screen width, the application's font.
    TopMenuBar(SceneManager& scenes, Options options);

    // Once per frame: status text and indicators, trigger and navigation highlights, tooltip.
    void update();

    // Controls of the screen that name themselves in the bar's tooltip too, beside themselves.
    void addTooltipTargets(const std::vector<MenuTooltip::Target>& targets);

    Image* button(const QString& id) const { return buttons_.value(id); }
    Text& statusText() const { return *statusText_; }
    // "Upload 120/216" in the status text's place while a batch is under way, else "".
    Text& progressText() const { return *progressText_; }
    // Beside the status text while a notice offers an action ("Undo"); a tap runs it.
    RoundedRect& noticeAction() const { return *noticeAction_; }
    Text& noticeActionText() const { return *noticeActionText_; }
    const Options& options() const { return options_; }

private:
    struct ButtonInfo {
        const char* id;
        const char* image;
        const char* toolTip;
    };

    void drawPanel();
    void drawProgressText(const TextStyle& statusStyle);
    void drawNoticeAction(const TextStyle& statusStyle);
    // The status text, a notice's file name shortened in the middle until it fits two lines.
    void showStatus(const QString& text, const QString& shortenable, bool withAction);
    void lightSingleTrigger();
    Image* addButton(const ButtonInfo& info, double x);
    bool onButtonTouch(Image& button, const QString& id, const TouchEvent& event);
    bool runAction(const QString& id);
    void upload(Instrument& instrument);
    void download(Instrument& instrument);
    void startOrStop(Instrument& instrument);
    // Opens the list of differences over the screen; false when there is nothing to list.
    bool openInStep();
    Instrument* currentInstrument() const;
    void goTo(const QString& sceneName);

    void updateStatus(const Instrument* instrument);
    void updateProgress(const Instrument* instrument);
    void updateTrigger(const Instrument* instrument);
    void updateNavigation();
    void updateTooltip();

    SceneManager& scenes_;
    Options options_;
    QHash<QString, Image*> buttons_;
    std::vector<MenuTooltip::Target> tooltipTargets_;
    Text* statusText_ = nullptr;
    Text* progressText_ = nullptr;
    RoundedRect* noticeAction_ = nullptr;
    Text* noticeActionText_ = nullptr;
    double statusWidth_ = 0;
    double statusCentre_ = 0;
    double statusFontSize_ = 0;
    // What showStatus last fitted, so that an unchanged line is not laid out again.
    QString fittedFrom_;
    bool fittedWithAction_ = false;
    MenuTooltip* tooltip_ = nullptr;
    StopAllControl* stopAll_ = nullptr;
    bool showingStopAll_ = false;
    MenuTooltip::Options tooltipOptions_;
    FrameClock::Id singleTriggerTimer_ = 0;
    BatchProgress progress_;
    const Instrument* progressFor_ = nullptr;  // compared only, never followed
};

// The status line for an instrument at `nowMs` of the application clock: the product name while
// unlinked, that it does not answer while silent, "BAD PIN" while the PINs differ, a lost
// batch, an output not started again, how many commands were refused or values unreadable, that
// it is not in step (with the activity text below), "Verified" for a moment after a read-back,
// else the most urgent condition message or the activity text (each only once read on this
// connection).
QString statusTextFor(const Instrument& instrument, qint64 nowMs = 0);
// "Could not stop <name>: <why>, …" for every instrument whose stop was not confirmed; "" when
// there is none.
QString stopFailureText(const std::vector<const Instrument*>& instruments);

}  // namespace orvex
