// A runtime window of 200 texts that show the variable V, 50 buttons with
// literal texts and 20 check boxes bound to variables C0..C19, against
// Qt's QUiLoader on an equivalent .ui form (200 QLabels, 50 QPushButtons,
// 20 QCheckBoxes at the same places), offscreen. Two measures:
//   open     construct, bind and refresh, show and paint the first time:
//            ours builds the window from its definition node and shows it
//            (binding and refreshing every control), the peer loads the
//            form from its XML, sets the labels and boxes from the same
//            values and shows it; both then process events until idle
//   updates  1,000 changes of V: ours assigns V and announces the change as
//            the application does (every text re-evaluates its expression),
//            the peer emits a signal connected to every label's setText;
//            both then process events until idle (one repaint)
// Each round answers the checksum of every text, button text and check
// state shown, so both sides must show the same. 20 rounds in turns, each
// side's best kept.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QUiLoader>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "platform/window/message_queue.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/controls/buttons.h"
#include "runtime/controls/registration.h"
#include "runtime/controls/text_controls.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "script/model/script_variable.h"
#include "tests/xin/probe_frame.h"

namespace {

// Times opening one window and then changing a variable that 200 of its texts show, for the
// runtime's own window and for a form loaded by QUiLoader. OurSide and PeerSide prepare their
// definition once, as a node tree and as XML; a call of Rounds() makes a fresh window from it,
// updates that same window and destroys it outside the timers. Positions and texts come from
// shared helpers, so both windows match. Both checksums walk texts, buttons and boxes in that
// order, and any change to the contents must be made on both sides.
constexpr int kTexts = 200;
constexpr int kButtons = 50;
constexpr int kChecks = 20;
constexpr int kChanges = 1000;
constexpr int kRoundsHere = 20;

// Set before main runs, and so before an application or a font exists. The font file overrides
// what the environment holds, while a platform already chosen there is kept.
const bool kFontsPinned = [] {
    setenv("FONTCONFIG_FILE", QN_BENCH_FONTS_CONF, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

// The places: texts in 10 columns of 20 rows, then the buttons, then the boxes.
struct Place {
    int x, y, w, h;
};
Place TextPlace(int i) {
    // Text 37 is in column 7, row 3: x = 10 + 7 * 78 = 556, y = 10 + 3 * 18 = 64. The last one
    // ends at y = 352 + 16 = 368, above the buttons, and at x = 712 + 74 = 786, inside the 800
    // pixels.
    return {10 + (i % 10) * 78, 10 + (i / 10) * 18, 74, 16};
}
Place ButtonPlace(int i) {
    // Five rows: button 49 starts at y = 380 + 4 * 26 = 484 and ends at 506, before the boxes
    // begin at 520.
    return {10 + (i % 10) * 78, 380 + (i / 10) * 26, 74, 22};
}
Place CheckPlace(int i) {
    // Two rows, the second from y = 542 to 560, within the height of 600.
    return {10 + (i % 10) * 78, 520 + (i / 10) * 22, 74, 18};
}
std::string ButtonText(int i) {
    return "Button " + std::to_string(i);
}
std::string Shown(int change) {
    // Shown(0), "v0", is the starting value on both sides; after the updates the texts read
    // "v1000".
    return "v" + std::to_string(change);
}

class Project : public XiResProjectImp {
public:
    explicit Project(const XiError& errors)
        : XiResProjectImp(XiString("/nowhere/bench"), errors, XiString(), XiString(), XiString(),
                          XiString()) {}
    // Answers any lookup with an empty resource, so the project needs no files behind its path.
    void FindResource(XiResource& out, const XiString&, int32_t, const XiString&, const int32_t*,
                      uint8_t) override {
        out.Reset();
    }
};

// --- Ours ------------------------------------------------------------------------

void Int(XiResNodeBuilder& b, XiResKeywordId id, int32_t value) {
    // The property is added first and its value set after; SetValue is given no id of its own.
    b.AddProperty(id, kXiKindInteger);
    (void)b.SetValue(XiValue(value));
}
void Pixels(XiResNodeBuilder& b, const Place& p) {
    // Stores edges, not sizes, with the vertical one first: the place {10, 10, 74, 16} becomes 10,
    // 10, 26, 84.
    Int(b, 1727, p.y);
    Int(b, 1728, p.x);
    Int(b, 1729, p.y + p.h);
    Int(b, 1730, p.x + p.w);
}
void Name(XiResNodeBuilder& b, XiResKeywordId id, const std::string& name) {
    // Stored as an expression naming a variable, so the control follows its value. Stored as a
    // string it would be the literal name.
    b.AddProperty(id, kXiKindExpression);
    (void)b.SetExpression(XiExpr(new XiExprIdentifierImp(XiString(name.c_str()))));
}

XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    Int(b, 1513, 0);
    Int(b, 1514, 0);
    // Height before width here, matching the 800 by 600 of the peer's form.
    Int(b, 1515, 600);
    Int(b, 1516, 800);
    // Numbers run on across the three groups: texts 100 to 299, buttons 300 to 349, boxes 350 to
    // 369. Checksum finds the controls, and tells their kinds apart, by these ranges, so the order
    // of the loops must not change.
    int32_t id = 100;
    for (int i = 0; i < kTexts; ++i) {
        // Opens the control; the properties up to the EndComposite of the same type belong to it.
        b.AddProperty(kXiTypeText, kXiKindComposite);
        Int(b, 1050, id++);
        Pixels(b, TextPlace(i));
        Name(b, 1065, "V");
        b.EndComposite(kXiTypeText);
    }
    for (int i = 0; i < kButtons; ++i) {
        b.AddProperty(kXiTypeButton, kXiKindComposite);
        Int(b, 1050, id++);
        Pixels(b, ButtonPlace(i));
        // A literal string, unlike the texts, so changes of V don't concern the buttons.
        b.AddProperty(1065, kXiKindString);
        (void)b.SetValue(XiValue(ButtonText(i).c_str()));
        b.EndComposite(kXiTypeButton);
    }
    for (int i = 0; i < kChecks; ++i) {
        b.AddProperty(kXiTypeCheckBox, kXiKindComposite);
        Int(b, 1050, id++);
        Pixels(b, CheckPlace(i));
        // These names must match the variables that Rounds() adds to the window's context.
        Name(b, 3495, "C" + std::to_string(i));
        b.EndComposite(kXiTypeCheckBox);
    }
    return b.Root();
}

class OurSide {
public:
    OurSide() {
        plat::EnableTestMode();
        ProbeFrameStart("bench");
        task_ = XinWindowRecordNew(nullptr, XinKindTask);
        XinWindowTaskSet(task_);
        application_ = new XiCvApplication;
        // One error group serves the application, the project and the readers of all rounds.
        errors_ = XiMake<XiErrorGroupImp>();
        application_->SetErrorHandler(errors_);
        application_->Projects().SetMainProject(XiMake<Project>(XiError(errors_)));
        // Registered before the first window is built, since its controls are made from the types
        // in the definition.
        RegisterRuntimeControlMakers();
        RegisterRuntimeControls();
        // Built once, outside the timers; a round reads it without building it again.
        definition_ = WindowDefinition();
    }

    std::vector<bench::Round> Rounds() {
        // Declared outside both timed parts because the updates run on the window that the first
        // part opened.
        XiHandle<XiCvWindowImp> window;
        bench::Round open = bench::TimeRound([&] {
            // A new reader over the shared definition, made inside the timer as part of opening,
            // like the peer's new QUiLoader.
            XiResource reader = XiMake<XiResourceImp>(definition_, XiError(errors_));
            window = XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString("Bench"),
                                           XiResAction(), XiResAction());
            // The variables go in before Show(), because showing binds the controls and evaluates
            // their expressions.
            const XiCvContext& context = window->GetContext();
            (void)context->AddVariable(XiMake<XiResVariableImp>(XiString("V"), XiValue(Shown(0).c_str())),
                                       false);
            // Odd numbers start as 1 and even ones as 0; the peer checks the same boxes by the
            // same rule.
            for (int i = 0; i < kChecks; ++i)
                (void)context->AddVariable(
                    XiMake<XiResVariableImp>(XiString(("C" + std::to_string(i)).c_str()),
                                             XiValue(int32_t{i % 2})),
                    false);
            open.ok = window->Show();
            plat::PumpUntilIdle();
            // The checksum is taken inside the timer on both sides, so its cost counts for both.
            return Checksum(*window);
        });
        bench::Round updates = bench::TimeRound([&] {
            XiHandle<XiVariableImp> v;
            window->GetContext()->LookupVariable(v, XiString("V"));
            XiValue held;
            // The loop writes to this value and not to v again, so it has to stand for V's own
            // content if the texts are to change.
            v->GetValue(held);
            // Holds V alone and serves all 1,000 announcements, so building the list isn't
            // repeated.
            XiHandleArray changes(1);
            changes.Append(v);
            for (int change = 1; change <= kChanges; ++change) {
                held.AssignValue(XiValue(Shown(change).c_str()));
                // Sent once for each assignment, so 1,000 changes aren't gathered into one
                // announcement.
                SendHookEvent(window->GetCvInterface(),
                              [&](XiCvHookImp& hook) { hook.ObjectChanged(changes); });
            }
            plat::PumpUntilIdle();
            return Checksum(*window);
        });
        (void)window->Close(true);
        // The handle is dropped and the remaining messages are worked off here, untimed, so they
        // don't burden the side that runs next.
        window.Reset();
        plat::PumpUntilIdle();
        return {open, updates};
    }

private:
    static uint64_t Checksum(XiCvWindowImp& window) {
        uint64_t sum = bench::kCheckStart;
        XiHandle<XiControlImp> control;
        for (int32_t id = 100; id < 100 + kTexts + kButtons + kChecks; ++id) {
            window.GetCvInterface().FindById(control, id);
            // A missing control gives 0 instead of a sum over the controls found so far.
            if (control.IsEmpty())
                return 0;
            XiString text;
            // Ids below 350 are texts and buttons; from 350 on they are check boxes, which is what
            // makes the unchecked cast below valid.
            if (id < 100 + kTexts + kButtons) {
                control->GetText(text);
                sum = bench::Mix(sum, text.c_str(), static_cast<size_t>(text.GetLength()));
            } else {
                const bool checked = static_cast<XiCvCheckBoxImp&>(*control).IsChecked();
                sum = bench::MixValue(sum, checked);
            }
        }
        return sum;
    }

    XinWindow* task_ = nullptr;
    XiCvApplication* application_ = nullptr;
    XiHandle<XiErrorGroupImp> errors_;
    XiResNode definition_;
};

// --- The peer --------------------------------------------------------------------

std::string Geometry(const Place& p) {
    // The form format wants width and height, where the definition on the other side takes the
    // right and bottom edges.
    return "<property name=\"geometry\"><rect><x>" + std::to_string(p.x) + "</x><y>" + std::to_string(p.y) +
           "</y><width>" + std::to_string(p.w) + "</width><height>" + std::to_string(p.h) +
           "</height></rect></property>";
}

QByteArray UiForm() {
    std::string ui =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>Bench</class>"
        "<widget class=\"QWidget\" name=\"Bench\"><property name=\"geometry\"><rect><x>0</x><y>0</y>"
        "<width>800</width><height>600</height></rect></property>";
    // The names t0, b0, c0 and so on are what Rounds() looks the widgets up by. The texts are
    // inserted unescaped, which works because they hold just letters, digits and blanks.
    for (int i = 0; i < kTexts; ++i)
        ui += "<widget class=\"QLabel\" name=\"t" + std::to_string(i) + "\">" + Geometry(TextPlace(i)) +
              "<property name=\"text\"><string>" + Shown(0) + "</string></property></widget>";
    for (int i = 0; i < kButtons; ++i)
        ui += "<widget class=\"QPushButton\" name=\"b" + std::to_string(i) + "\">" +
              Geometry(ButtonPlace(i)) + "<property name=\"text\"><string>" + ButtonText(i) +
              "</string></property></widget>";
    // Carries no checked state; that is set from code after loading, as the other side gets it
    // from variables.
    for (int i = 0; i < kChecks; ++i)
        ui += "<widget class=\"QCheckBox\" name=\"c" + std::to_string(i) + "\">" + Geometry(CheckPlace(i)) +
              "</widget>";
    ui += "</widget></ui>";
    return QByteArray(ui.c_str());
}

class PeerSide {
public:
    PeerSide() : form_(UiForm()) {}

    std::vector<bench::Round> Rounds() {
        std::unique_ptr<QWidget> widget;
        std::vector<QLabel*> labels;
        std::vector<QPushButton*> buttons;
        std::vector<QCheckBox*> checks;
        bench::Round open = bench::TimeRound([&] {
            // The loader reads from an open device, so the buffer is opened over the stored bytes
            // first.
            QBuffer buffer(&form_);
            buffer.open(QIODevice::ReadOnly);
            QUiLoader loader;
            widget.reset(loader.load(&buffer));
            // A form that can't be loaded gives 0 and leaves the lists empty; the updates part
            // tests the same pointer and gives 0 as well.
            if (!widget)
                return uint64_t{0};
            for (int i = 0; i < kTexts; ++i)
                labels.push_back(widget->findChild<QLabel*>(QString("t%1").arg(i)));
            for (int i = 0; i < kButtons; ++i)
                buttons.push_back(widget->findChild<QPushButton*>(QString("b%1").arg(i)));
            for (int i = 0; i < kChecks; ++i) {
                checks.push_back(widget->findChild<QCheckBox*>(QString("c%1").arg(i)));
                // Relies on the lookup having found the box, and so on the names in the form.
                checks.back()->setChecked(i % 2 != 0);
            }
            const QString first = QString::fromStdString(Shown(0));
            for (QLabel* label : labels)
                label->setText(first);
            widget->show();
            QApplication::processEvents();
            return Checksum(labels, buttons, checks);
        });
        bench::Round updates = bench::TimeRound([&] {
            if (!widget)
                return uint64_t{0};
            // A plain QObject serves as the source, because objectNameChanged already is a signal
            // that carries a string. It lives until the lambda ends, and its connections end with
            // it.
            QObject source;
            for (QLabel* label : labels)
                QObject::connect(&source, &QObject::objectNameChanged, label, &QLabel::setText);
            for (int change = 1; change <= kChanges; ++change)
                source.setObjectName(QString::fromStdString(Shown(change)));
            QApplication::processEvents();
            return Checksum(labels, buttons, checks);
        });
        // Deletes the child widgets too. The pointers in the three lists are dead from here on and
        // aren't used again.
        widget.reset();
        QApplication::processEvents();
        return {open, updates};
    }

private:
    static uint64_t Checksum(const std::vector<QLabel*>& labels, const std::vector<QPushButton*>& buttons,
                             const std::vector<QCheckBox*>& checks) {
        uint64_t sum = bench::kCheckStart;
        for (QLabel* label : labels) {
            // Converted to UTF-8; for these plain ASCII texts the bytes equal those the other side
            // mixes.
            const std::string text = label->text().toStdString();
            sum = bench::Mix(sum, text.data(), text.size());
        }
        for (QPushButton* button : buttons) {
            const std::string text = button->text().toStdString();
            sum = bench::Mix(sum, text.data(), text.size());
        }
        for (QCheckBox* check : checks)
            sum = bench::MixValue(sum, check->isChecked());
        return sum;
    }

    QByteArray form_;
};

void BM_WindowOpenAndUpdatesAgainstQUiLoader(benchmark::State& state) {
    // Built first, as its constructor starts the application frame. PeerSide's constructor just
    // prepares bytes; its widgets are made later, in Rounds().
    static OurSide ours;
    static PeerSide peer;
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return ours.Rounds(); }, [&] { return peer.Rounds(); }, kRoundsHere);
    bench::Report(state, "QUiLoader",
                  {{"window: construct, bind, refresh, first paint", ">= 1.0"},
                   {"window: 1,000 changes of one variable", ">= 1.0"}},
                  paired);
}

} // namespace

BENCHMARK(BM_WindowOpenAndUpdatesAgainstQUiLoader)->Apply(bench::Once);

BENCHMARK_MAIN();
