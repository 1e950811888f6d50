/*
 * Gives forms two things: entry fields that check their own text, and one event filter that
 * watches a window and its listed controls. When an EntryField is left, it runs its check. A
 * failing text turns the field red, shows the message once, and takes the focus back on a later
 * event-loop turn. EditorForm keeps its controls in a list of guarded pointers, and that list
 * drives the tab order, the 1-based focus index, Enter, and change detection. MarkUnchanged should
 * run after every control is added. Until it does, Changed finds the snapshot too short and counts
 * the form as changed.
 */
#include "gui/common/Form.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <charconv>

#include "common/TextFormat.h"
#include "common/TextIds.h"
#include "editors/NumberText.h"
#include "gui/common/Help.h"
#include "gui/common/QtText.h"

namespace vadrix {

namespace {

// True only for a key press of Return or Enter whose modifiers are exactly NoModifier, so
// Shift+Enter or Ctrl+Enter stays with its target.
bool IsPlainEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           key->modifiers() == Qt::NoModifier;
}

// What a control shows, as far as the user can change it.
QVariant ControlState(const QWidget* w) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
    // An editable box is compared by its text and a fixed one by its index, so retyping the same
    // text in an editable box is no change.
    if (const auto* box = qobject_cast<const QComboBox*>(w))
        return box->isEditable() ? QVariant(box->currentText()) : QVariant(box->currentIndex());
    // A plain push button gives an invalid QVariant, and two invalid QVariants compare equal, so
    // it never counts as changed.
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->isCheckable() ? QVariant(button->isChecked()) : QVariant();
    if (const auto* stamp = qobject_cast<const QDateTimeEdit*>(w)) return stamp->dateTime();
    // A checked list becomes one digit per item's check state. For example, items unchecked,
    // checked and unchecked give "020".
    if (const auto* list = qobject_cast<const QListWidget*>(w)) {
        QString marks;
        for (int i = 0; i < list->count(); ++i)
            marks += QString::number(static_cast<int>(list->item(i)->checkState()));
        return marks;
    }
    // Any other widget kind, or a deleted control (qobject_cast of null gives null), lands here
    // and never counts as changed.
    return {};
}

// Presses the button it watches when Enter reaches it.
class EnterPresser : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Returning true swallows the Enter key once the button is clicked; every other event passes
    // on untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !IsPlainEnter(event)) return false;
        button->click();
        return true;
    }
};

}  // namespace

void PressOnEnter(QAbstractButton& button) {
    // The filter is parented to the button, so it is deleted together with it.
    button.installEventFilter(new EnterPresser(&button));
}

EntryField::EntryField(Context& ctx, QWidget* parent) : QLineEdit(parent), ctx_(ctx) {}

// Without a check function the text is always valid. With tell false the field is still marked but
// no message appears, which lets AllValid show only the first failing field's message.
bool EntryField::Validate(bool tell) {
    const std::optional<std::string> error = check_ ? check_(text()) : std::nullopt;
    SetError(error.has_value());
    // telling_ is set while the message box is open, so the focus-out the box causes does not
    // start a second check.
    if (error && tell && !telling_) {
        telling_ = true;
        ctx_.ui.ShowMessage(*error, MessageKind::kError, MessageButtons::kOk);
        telling_ = false;
    }
    return !error;
}

void EntryField::SetError(bool on) {
    // The style sheet is touched only when the state flips, not on every check.
    if (error_ == on) return;
    error_ = on;
    setStyleSheet(on ? "QLineEdit { background: #ffd0d0; }" : QString());
}

// The base handler runs first so QLineEdit finishes its own focus-out work before any check.
void EntryField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A message box of its own takes the focus too; that is no leaving.
    if (telling_ || event->reason() == Qt::ActiveWindowFocusReason ||
        event->reason() == Qt::PopupFocusReason)
        return;
    // accepted is emitted only for a real leave with valid text, never for a window switch or
    // popup.
    if (Validate()) {
        emit accepted();
        return;
    }
    // The field keeps the focus until its text is valid.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

// The label shares the field's parent but sits in no layout, so the caller must place f->label. As
// the buddy, its mnemonic moves the focus to the field.
EntryField* NewEntryField(Context& ctx, QWidget* parent, const char* name) {
    auto* f = new EntryField(ctx, parent);
    f->setObjectName(name);
    f->label = new QLabel(parent);
    f->label->setBuddy(f);
    return f;
}

// ctx is captured by reference, so the Context must outlive the field. Blanks are trimmed before
// parsing, and a failing text gets the range text formatted with lo and hi.
void MakeNumberField(Context& ctx, EntryField& f, int lo, int hi, int maxDigits) {
    f.setMaxLength(maxDigits);
    f.SetCheck([&ctx, lo, hi](const QString& text) -> std::optional<std::string> {
        if (ParseIntInRange(TrimBlanks(text.toStdString()), lo, hi)) return std::nullopt;
        return FormatText(ctx.Txt(txt::kFieldRange), {FmtArg(lo), FmtArg(hi)});
    });
}

// Parses without any range check and casts the result to int. Text that does not parse gives
// nothing, which callers replace with the old value.
std::optional<int> FieldNumber(const EntryField& f) {
    const auto v = ParseWholeInt(TrimBlanks(f.text().toStdString()));
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}

namespace {

// The range message with decimal bounds: the text's two number places take them as written.
std::string RangeMessage(const Context& ctx, double lo, double hi) {
    // Fills the first two "%d" places in order, lo then hi, using QString::number's short form.
    // For example, 0.5 and 12.0 become "0.5" and "12". If the text has fewer places, the rest of
    // the values are dropped.
    std::string text(ctx.Txt(txt::kFieldRange));
    for (const double v : {lo, hi}) {
        const std::size_t at = text.find("%d");
        if (at == std::string::npos) break;
        text.replace(at, 2, QString::number(v).toStdString());
    }
    return text;
}

}  // namespace

// A comma counts as the decimal point, so "2,5" reads as 2.5. "1,234.5" becomes "1.234.5", which
// does not parse.
std::optional<double> FieldDecimal(const EntryField& f) {
    QString text = f.text().trimmed();
    text.replace(',', '.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

void MakeDecimalField(Context& ctx, EntryField& f, double lo, double hi, int maxChars) {
    f.setMaxLength(maxChars);
    // The text argument is ignored; the check reads the field itself through FieldDecimal, so it
    // shares the same comma handling.
    f.SetCheck([&ctx, &f, lo, hi](const QString&) -> std::optional<std::string> {
        const auto v = FieldDecimal(f);
        // A hair of tolerance: 2.2 typed is 2.2, whatever the binary fraction makes of it.
        if (v && *v >= lo - 1e-9 && *v <= hi + 1e-9) return std::nullopt;
        return RangeMessage(ctx, lo, hi);
    });
}

// Parented to the window, so it is deleted with it. The window is filtered only for its first
// Show.
EditorForm::EditorForm(Context& ctx, QWidget* window, QStatusBar* status)
    : QObject(window), ctx_(ctx), window_(window), status_(status) {
    window_->installEventFilter(this);
}

// The order of these calls fixes both the tab order and the focus index: the first control added
// is index 1.
void EditorForm::AddControl(QWidget* w, int hint) {
    controls_.emplace_back(w);
    SetHint(w, hint);
    w->installEventFilter(this);
}

// Stored as the dynamic property "hint", which Entered reads on each focus-in.
void EditorForm::SetHint(QWidget* w, int hint) {
    w->setProperty("hint", hint);
}

// The hint is the next text number. For example, label text 700 gives hint 701.
void EditorForm::SetFieldLabel(EntryField& f, int text) {
    if (f.label) f.label->setText(QTxt(ctx_, text));
    SetHint(&f, text + 1);
}

// For n = 300, the label is text 300 and the count is parsed from text 301. With a count of 3, the
// items are texts 302 to 304. If text 301 does not start with digits, count stays 0 and the box is
// left empty.
void EditorForm::FillComboFromTexts(QComboBox& box, QLabel* label, int n) {
    if (label) label->setText(QTxt(ctx_, n));
    const std::string_view countText = ctx_.Txt(n + 1);
    int count = 0;
    std::from_chars(countText.data(), countText.data() + countText.size(), count);
    // The previous index survives a refill whenever it is still in range.
    const int keep = box.currentIndex();
    box.clear();
    for (int i = 0; i < count; ++i) box.addItem(QTxt(ctx_, n + 2 + i));
    if (keep >= 0 && keep < box.count()) box.setCurrentIndex(keep);
    // This general hint stays unless AddControl later passes a different one.
    SetHint(&box, txt::kGeneralHint);
}

// The index is 1-based. Zero or out-of-range indexes do nothing, and a hidden, disabled or
// unfocusable control is skipped.
void EditorForm::FocusControl(int index) {
    if (index < 1 || index > static_cast<int>(controls_.size())) return;
    QWidget* w = controls_[static_cast<std::size_t>(index - 1)];
    if (w && w->isVisibleTo(window_) && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
        w->setFocus(Qt::OtherFocusReason);
}

// Every visible field is checked even after a failure, so all of them show their error state.
// Passing valid as tell means only the first failure shows a message.
bool EditorForm::AllValid() {
    bool valid = true;
    for (const QPointer<QWidget>& w : controls_) {
        auto* field = qobject_cast<EntryField*>(w.data());
        if (field && field->isVisibleTo(window_) && !field->Validate(valid)) valid = false;
    }
    return valid;
}

// The snapshot is parallel to controls_: entry i is the state of control i.
void EditorForm::MarkUnchanged() {
    unchanged_.clear();
    for (const QPointer<QWidget>& w : controls_) unchanged_.push_back(ControlState(w));
}

// A control added after the last snapshot has an index past its end and counts as changed.
bool EditorForm::Changed() const {
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (i >= unchanged_.size() || ControlState(controls_[i]) != unchanged_[i]) return true;
    return false;
}

bool EditorForm::MayDiscard() {
    return !Changed() || AskYesNo(ctx_, txt::kAskDiscardChanges);
}

// A control without a hint property reads as text 0. Buttons update the status bar but never the
// focus index, so the saved index keeps pointing at the last non-button control.
void EditorForm::Entered(QWidget* w) {
    if (status_) status_->showMessage(QTxt(ctx_, w->property("hint").toInt()));
    if (qobject_cast<QAbstractButton*>(w)) return;
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i] == w) focusIndex_ = static_cast<int>(i) + 1;
}

// Tab follows the list, whatever order the controls were made in. Set once the window is
// whole: what is built after a control (an editable list's line edit, say) can undo an
// order set earlier.
void EditorForm::OrderTabs() {
    // Deleted controls are skipped, and the chain joins their neighbours directly.
    QWidget* previous = nullptr;
    for (const QPointer<QWidget>& w : controls_) {
        if (!w) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// Every path returns false except for keys this filter handles itself, so focus and show events
// always reach the control.
bool EditorForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::Show && !tabsOrdered_) {
            OrderTabs();
            tabsOrdered_ = true;
        }
        return false;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    if (event->type() == QEvent::FocusIn) {
        Entered(w);
        if (onEnter) onEnter(w);
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        // A window switch or popup is not a leaving, the same rule EntryField follows.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (onLeave && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            onLeave(w);
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Without a rule of the form's own, Escape is the window's: a dialog's Cancel.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && onEscape) {
        onEscape();
        return true;
    }
    if (!IsPlainEnter(event)) return false;
    // The push button is clicked and the key is consumed, so it goes no further.
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        button->click();
        return true;
    }
    // The caller's rule can hand Enter to the control itself.
    if (keepsEnter && keepsEnter(w)) return false;
    // With the popup open, Enter picks the highlighted item instead of moving on.
    if (auto* box = qobject_cast<QComboBox*>(w); box && box->view()->isVisible()) return false;
    // As Tab does between controls. Sent to the window: a date edit takes Tab itself to step
    // from day to month to year.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(w->window(), &tab);
    return true;
}

// autoDefault is off so Enter inside a field never presses OK; PressOnEnter gives Enter back to
// the buttons. Help captures ctx by reference, so the Context must outlive the dialog.
DialogButtons AddDialogButtons(QDialog& dialog, QBoxLayout& root, QStatusBar* status,
                               const Context& ctx, int okText, int helpContext) {
    DialogButtons b{new QPushButton(QTxt(ctx, okText), &dialog),
                    new QPushButton(QTxt(ctx, txt::kButtonCancel), &dialog),
                    new QPushButton(QTxt(ctx, txt::kButtonHelp), &dialog), new QHBoxLayout};
    b.ok->setObjectName("btnOK");
    b.cancel->setObjectName("btnAbbr");
    b.help->setObjectName("btnHelp");
    for (QPushButton* button : {b.ok, b.cancel, b.help}) {
        button->setAutoDefault(false);
        PressOnEnter(*button);
        b.row->addWidget(button);
    }
    root.addLayout(b.row);
    // The status bar goes under the button row.
    if (status) root.addWidget(status);
    QObject::connect(b.ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(b.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(b.help, &QPushButton::clicked, &dialog,
                     [&ctx, helpContext] { OpenHelp(ctx, helpContext); });
    return b;
}

// For a frame with right edge 799 on a 1920-wide screen with an editor width of 480, x = min(800,
// 1440) = 800. With the right edge at 1700, x = 1440, so the editor stays on the screen.
QPoint EditorPosition(const QWidget* mainWindow, int editorWidth) {
    if (!mainWindow) return {0, 50};
    const QRect frame = mainWindow->frameGeometry();
    const QScreen* screen = mainWindow->screen() ? mainWindow->screen() : qApp->primaryScreen();
    // Without any screen, the width is taken as just wide enough, so x becomes frame.right().
    const int screenWidth = screen ? screen->geometry().width() : frame.right() + editorWidth;
    return {std::min(frame.right() + 1, screenWidth - editorWidth), frame.top() + 50};
}

// Only kYes returns true; any other result counts as No.
bool AskYesNo(Context& ctx, int n) {
    return ctx.ui.ShowMessage(ctx.Txt(n), MessageKind::kConfirmation, MessageButtons::kYesNo) ==
           MessageResult::kYes;
}

}  // namespace vadrix
