/*
 * Edits one send telegram slot through a working copy taken by BeginTelegramEdit. FillForm puts
 * that copy into the header fields, the entry fields and, for the free bit and level types, a text
 * memo; ReadForm reads the form back into it. The type combo chooses which controls are visible,
 * and on a real change it converts the copy through ApplyTypeChange. Store checks the fields and
 * the memo, reads the form and writes the copy to the table entry at slot_ - 1. OK, send and save
 * all go through Store. A timer keeps showing the stored entry's sent count and send state.
 */
#include "gui/editors/Q5STeF.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "common/TextFormat.h"
#include "common/TextIds.h"
#include "editors/ByteField.h"
#include "editors/EditorSession.h"
#include "editors/FreeData.h"
#include "editors/NumberText.h"
#include "editors/SendControl.h"
#include "editors/SendTextFile.h"
#include "editors/TypeCodes.h"
#include "gui/common/Dialogs.h"
#include "gui/common/Help.h"
#include "gui/common/QtText.h"
#include "gui/editors/EditorForm.h"

namespace vadrix {

namespace {

constexpr int kHelpContext = 5100;
constexpr int kWidth = 560;
constexpr int kHeight = 440;
// The status line is refreshed four times a second, so the sent count follows changes to the
// stored entry while the editor stays open.
constexpr int kStateRefreshMs = 250;
// After a send that changes the telegram, the stored copy is read back after this delay rather
// than at once.
constexpr int kShiftReadBackMs = 350;
// Label text ids for the nine byte fields: bytes 1, 3, 5, 7 and 9 each have their own label, and
// the even bytes share kByteLabel.
constexpr int kByteLabels[9] = {txt::kByte1Label, txt::kByteLabel,  txt::kByte3Label,
                                txt::kByteLabel,  txt::kByte5Label, txt::kByteLabel,
                                txt::kByte7Label, txt::kByteLabel,  txt::kByte9Label};

// Returns the field's number, or the fallback when the text does not read as a number. An
// unreadable field therefore leaves the telegram's value unchanged.
int FieldOr(const EntryField* f, int fallback) {
    return FieldNumber(*f).value_or(fallback);
}

}  // namespace

// The form is filled before the timer starts. Focus is set on a zero-delay timer, so it is applied
// to the saved FocusIndex only after the constructor has returned and events run.
TfmSeTe::TfmSeTe(Context& ctx, Dialogs& dialogs, QWidget* mainWindow, int slot)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint),
      ctx_(ctx),
      dialogs_(dialogs),
      slot_(slot),
      working_(BeginTelegramEdit(ctx, slot)) {
    setObjectName("TfmSeTe");
    // The window deletes itself when closed, so close() in OK and Escape ends the editor.
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
    ApplyTexts();
    resize(kWidth, kHeight);
    move(EditorPosition(mainWindow, kWidth));
    FillForm();
    stateTimer_ = new QTimer(this);
    connect(stateTimer_, &QTimer::timeout, this, &TfmSeTe::ShowSendState);
    stateTimer_->start(kStateRefreshMs);
    ShowSendState();
    QTimer::singleShot(0, this, [this] { form_->FocusControl(working_.Head.FocusIndex); });
}

TfmSeTe::~TfmSeTe() {
    // Focus moves while the controls go; the form must not call back into a window that is
    // no longer whole.
    form_->onLeave = nullptr;
    form_->onEscape = nullptr;
    form_->keepsEnter = nullptr;
}

EntryField* TfmSeTe::NewField(const char* name) {
    return NewEntryField(ctx_, this, name);
}

QComboBox* TfmSeTe::NewCombo(const char* name) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    return c;
}

void TfmSeTe::BuildControls() {
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    root->addLayout(grid);
    stbrSeTe_ = new QStatusBar(this);
    sendState_ = new QLabel(stbrSeTe_);
    sendState_->setObjectName("sendState");
    stbrSeTe_->addPermanentWidget(sendState_);
    form_ = new EditorForm(ctx_, this, stbrSeTe_);
    form_->onEscape = [this] { Escape(); };
    // Only the memo keeps the Enter key, so it can take new lines.
    form_->keepsEnter = [this](QWidget* w) { return w == memo_; };

    head_ = std::make_unique<SendHeaderFields>(ctx_, this, false);
    SendHeaderFields& h = *head_;
    lblTelTyp_ = new QLabel(this);
    lblDa_ = new QLabel(this);
    lblShft_ = new QLabel(this);
    cbTelTyp_ = NewCombo("cbTelTyp");
    sfTge_ = NewField("sfTge");
    sfTfk_ = NewField("sfTfk");
    sfUeb_ = NewField("sfUeb");
    cbDa_ = NewCombo("cbDa");
    sfSys_ = NewField("sfSys");
    sfTelNr_ = NewField("sfTelNr");
    sfLg_ = NewField("sfLg");
    // The length is shown but cannot be typed. ReadEntryFields still reads it, so its value always
    // comes from FillForm or ShowEntryFields.
    sfLg_->setEnabled(false);
    for (int i = 0; i < 9; ++i) {
        sfB_[i] = NewField(QString("sfB%1").arg(i + 1).toLatin1());
        MakeByteField(ctx_, *sfB_[i]);
    }
    cbShft_ = NewCombo("cbShft");
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("Memo");
    memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo_->setTabChangesFocus(true);

    MakeNumberField(ctx_, *sfTge_, 0, 1, 1);
    MakeNumberField(ctx_, *sfTfk_, 0, 31, 2);
    MakeNumberField(ctx_, *sfUeb_, 0, 1, 1);
    MakeNumberField(ctx_, *sfSys_, 0, 7, 1);
    MakeNumberField(ctx_, *sfTelNr_, 0, 1023, 4);
    MakeNumberField(ctx_, *sfLg_, 0, 7, 1);
    // A new sender offers its own stations.
    connect(h.sfSend, &EntryField::accepted, this, [this] {
        // The field's number is doubled into Send, so 3 becomes 6. An unreadable field counts as 1
        // and gives 2.
        working_.Head.Send = 2 * FieldNumber(*head_->sfSend).value_or(1);
        head_->FillStations(working_.Head);
    });

    auto addRow = [grid](int row, int col, QWidget* label, QWidget* field) {
        if (label) grid->addWidget(label, row, col);
        grid->addWidget(field, row, col + 1);
    };
    LayOutHeader(*grid, h);
    addRow(4, 2, h.sfWZt->label, h.sfWZt);
    grid->addWidget(lblTelTyp_, 5, 0);
    grid->addWidget(cbTelTyp_, 5, 1, 1, 3);
    addRow(6, 0, h.lblStNr, h.cbStNr);
    addRow(6, 2, lblShft_, cbShft_);
    addRow(7, 0, sfTge_->label, sfTge_);
    addRow(7, 2, sfTfk_->label, sfTfk_);
    addRow(8, 0, sfUeb_->label, sfUeb_);
    addRow(8, 2, lblDa_, cbDa_);
    addRow(9, 0, sfSys_->label, sfSys_);
    auto* telNr = new QHBoxLayout;
    telNr->addWidget(sfTelNr_, 3);
    telNr->addWidget(sfLg_, 1);
    grid->addWidget(sfTelNr_->label, 9, 2);
    grid->addLayout(telNr, 9, 3);
    // Bytes go two to a grid row starting at row 10. Byte 1 sits at row 10 column 0, byte 2 at row
    // 10 column 2, and byte 9 at row 14 column 0.
    for (int i = 0; i < 9; ++i) addRow(10 + i / 2, (i % 2) * 2, sfB_[i]->label, sfB_[i]);
    // The memo lies over the entry area.
    grid->addWidget(memo_, 6, 0, 9, 4);
    // Grid rows 6 to 14 hold the entry fields and the memo. The stretch on row 15 keeps them
    // packed at the top.
    grid->setRowStretch(15, 1);

    buttons_ = std::make_unique<EditorButtons>(this, root);
    root->addWidget(stbrSeTe_);
    connect(buttons_->btnSend, &QPushButton::clicked, this, &TfmSeTe::btnSendClick);
    connect(buttons_->btnOK, &QPushButton::clicked, this, &TfmSeTe::btnOKClick);
    connect(buttons_->btnHelp, &QPushButton::clicked, this,
            [this] { OpenHelp(ctx_, kHelpContext); });
    connect(buttons_->miLoad, &QAction::triggered, this, &TfmSeTe::miLoadClick);
    connect(buttons_->miSave, &QAction::triggered, this, &TfmSeTe::miSaveClick);

    // The window's list of controls, in the order of the focus.
    std::vector<QWidget*> order = h.Controls();
    for (QWidget* w : std::initializer_list<QWidget*>{cbTelTyp_, h.cbStNr, cbShft_, sfTge_, sfTfk_,
                                                      sfUeb_, cbDa_, sfSys_, sfTelNr_})
        order.push_back(w);
    order.insert(order.end(), sfB_.begin(), sfB_.end());
    for (QWidget* w : std::initializer_list<QWidget*>{memo_, buttons_->btnSend, buttons_->btnOK,
                                                      buttons_->btnAbbr, buttons_->btnHelp})
        order.push_back(w);
    // Tab moves through the list pairwise, and the form is given the controls in the same order.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
    for (QWidget* w : order) form_->AddControl(w, txt::kGeneralHint);
    // The type changes when its list is left, not while the user browses it.
    form_->onLeave = [this](QWidget* w) {
        if (w == cbTelTyp_) cbTelTypChange();
    };
}

void TfmSeTe::ApplyTexts() {
    // The caption is the prefix, then the slot number, then the suffix; slot 12 gives the prefix,
    // "12" and the suffix.
    setWindowTitle(QTxt(ctx_, txt::kTelegramCaptionPrefix) + QString::number(slot_) +
                   QTxt(ctx_, txt::kEditorCaptionSuffix));
    head_->ApplyTexts(*form_);
    FillTypeList();
    form_->SetFieldLabel(*sfTge_, txt::kToggleLabel);
    form_->SetFieldLabel(*sfUeb_, txt::kLastFlagLabel);
    form_->FillComboFromTexts(*cbDa_, lblDa_, txt::kDataKindList);
    form_->SetFieldLabel(*sfSys_, txt::kSystemLabel);
    form_->SetFieldLabel(*sfTelNr_, txt::kTelNoLabel);
    for (int i = 0; i < 9; ++i) form_->SetFieldLabel(*sfB_[i], kByteLabels[i]);
    form_->FillComboFromTexts(*cbShft_, lblShft_, txt::kShiftList);
    // Labels that depend on the type are set again for the type shown. While previousType_ is
    // still -1, as when the constructor runs, nothing is redone.
    if (previousType_ >= 0) ShowTypeView(previousType_);
    buttons_->ApplyTexts(ctx_, txt::kTelegramLoad, txt::kTelegramSave);
    ShowSendState();
}

void TfmSeTe::FillTypeList() {
    // The types of the table, the free bit string, and in the operating modes with a monitor
    // device the level and duration list; a telegram that is such a list already keeps it
    // in any mode, so that it shows as what it is.
    const int type = cbTelTyp_->currentIndex();
    form_->FillComboFromTexts(*cbTelTyp_, lblTelTyp_, txt::kTypeList);
    cbTelTyp_->addItem(QTxt(ctx_, txt::kTypeFreeBits));
    // Combo indices double as type codes, so the free bit entry and then the level entry are
    // appended after the table's types. The level entry is kept whenever the telegram already has
    // that type.
    if (ctx_.general.ProtocolVariant <= 1 || working_.Head.Entry.Typ == kTypeLevelWords)
        cbTelTyp_->addItem(QTxt(ctx_, txt::kTypeLevelSequence));
    if (type >= 0 && type < cbTelTyp_->count()) cbTelTyp_->setCurrentIndex(type);
}

void TfmSeTe::FillForm() {
    filled_ = working_;
    // A stored type past the list's end, such as the level type in a mode without it, needs the
    // list refilled first; FillTypeList then adds that entry.
    if (working_.Head.Entry.Typ >= cbTelTyp_->count()) FillTypeList();
    const TSendHeader& h = working_.Head;
    const TSendEntry& e = h.Entry;
    auto number = [](EntryField* f, int v) { f->setText(QString::number(v)); };
    auto choose = [](QComboBox* c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : 0); };
    head_->Fill(h);
    // With previousType_ at -1, cbTelTypChange treats this as the first showing: it converts
    // nothing and keeps the stored name and entry fields.
    previousType_ = -1;
    cbTelTyp_->setCurrentIndex(e.Typ < 0 || e.Typ >= cbTelTyp_->count() ? 0 : e.Typ);
    cbTelTypChange();
    head_->FillStations(working_.Head);
    number(sfTge_, h.Tge);
    choose(cbDa_, e.Da);
    number(sfUeb_, h.Ueb);
    number(sfTfk_, h.Tfk);
    number(sfSys_, e.Sys);
    number(sfTelNr_, e.TelNr);
    number(sfLg_, e.Lg);
    for (int i = 0; i < 9; ++i) sfB_[i]->setText(BitText(ctx_, e.B[i]));
    choose(cbShft_, h.Shft);
    // Each entry field is validated against the text just set.
    for (const QPointer<QWidget>& w : form_->Controls())
        if (auto* f = qobject_cast<EntryField*>(w.data())) f->Validate(false);
    // The snapshot is taken after every field is set, so it holds any rounding the form applies.
    // ReadForm compares against it to detect an untouched form.
    readAsFilled_ = working_;
    ReadFormInto(readAsFilled_);
}

void TfmSeTe::ReadEntryFields(TSendTelegram& t) const {
    TSendHeader& h = t.Head;
    TSendEntry& e = h.Entry;
    // Combos with no selection read as index 0.
    h.StNr = std::max(head_->cbStNr->currentIndex(), 0);
    h.Tge = FieldOr(sfTge_, h.Tge);
    e.Da = static_cast<std::uint8_t>(std::max(cbDa_->currentIndex(), 0));
    h.Ueb = FieldOr(sfUeb_, h.Ueb);
    h.Tfk = FieldOr(sfTfk_, h.Tfk);
    e.TelNr = static_cast<std::uint16_t>(FieldOr(sfTelNr_, e.TelNr));
    e.Sys = static_cast<std::uint8_t>(FieldOr(sfSys_, e.Sys));
    e.Lg = static_cast<std::uint8_t>(FieldOr(sfLg_, e.Lg));
    // Each byte keeps its old value when its field does not read as a byte.
    for (int i = 0; i < 9; ++i) e.B[i] = FieldByte(ctx_, *sfB_[i]).value_or(e.B[i]);
    h.Shft = std::max(cbShft_->currentIndex(), 0);
}

void TfmSeTe::ReadFormInto(TSendTelegram& t) const {
    TSendHeader& h = t.Head;
    h.FocusIndex = form_->FocusIndex();
    head_->Read(h);
    // The memo is converted to code page 1252 before parsing. It is parsed before ReadEntryFields,
    // so the entry fields are read last.
    const std::string memo = Utf8ToCp1252(memo_->toPlainText().toStdString());
    if (h.Entry.Typ == kTypeFreeBits) ReadFreeBits(memo, t);
    if (h.Entry.Typ == kTypeLevelWords) ReadLevelWords(memo, LevelTimingOf(ctx_), t);
    ReadEntryFields(t);
}

void TfmSeTe::ReadForm() {
    TSendTelegram read = working_;
    ReadFormInto(read);
    // A form that reads as it did when it was filled was not touched: the telegram it was
    // filled from stands as it was, also where the form cannot show it exactly (a station
    // index past the list, free data the memo shows rounded).
    if (SameTelegram(read, readAsFilled_)) {
        const int focus = read.Head.FocusIndex;
        read = filled_;
        read.Head.FocusIndex = focus;
    }
    working_ = read;
}

void TfmSeTe::cbTelTypChange() {
    const int type = cbTelTyp_->currentIndex();
    const int before = previousType_;
    // A cleared combo (-1) or the type already applied does nothing. This lets Store and
    // miSaveClick call it to apply a type still waiting in the combo.
    if (type < 0 || type == before) return;
    // Into a free bit string or level list, the telegram as it stands now is composed.
    const bool convert = type >= kTypeFreeBits && before >= 0 && working_.Head.Entry.Typ < 77;
    if (convert) {
        ReadEntryFields(working_);
        ConvertToFreeBits(ctx_, working_);
    }
    ApplyTypeChange(ctx_, working_, previousType_, type);
    // For the memo types the code is set here directly from the combo index.
    if (type >= kTypeFreeBits) working_.Head.Entry.Typ = static_cast<std::int8_t>(type);
    ShowTypeView(type);
    // The memo is refilled from the telegram. After a conversion into the level type, it uses the
    // frame-as-levels format.
    if (type >= kTypeFreeBits) FillMemo(convert);
    // On the first showing from FillForm, processing stops here, so the stored name and entry
    // values are kept.
    if (before == -1) return;
    // A real change: the template's fields and the type's name.
    head_->sfBez->setText(FromCp1252(working_.Head.Bez.str()));
    ShowEntryFields();
}

void TfmSeTe::ShowEntryFields() {
    const TSendEntry& e = working_.Head.Entry;
    // A data kind past the list's end shows as the first entry.
    cbDa_->setCurrentIndex(e.Da < cbDa_->count() ? e.Da : 0);
    sfTelNr_->setText(QString::number(e.TelNr));
    sfLg_->setText(QString::number(e.Lg));
    for (int i = 0; i < 9; ++i) sfB_[i]->setText(BitText(ctx_, e.B[i]));
}

void TfmSeTe::SetShown(QWidget* w, bool on) {
    w->setVisible(on);
    // Labels are hidden together with their controls: an entry field's own label, or the separate
    // label of the station, data and shift combos.
    if (auto* f = qobject_cast<EntryField*>(w); f && f->label) f->label->setVisible(on);
    if (w == head_->cbStNr) head_->lblStNr->setVisible(on);
    if (w == cbDa_) lblDa_->setVisible(on);
    if (w == cbShft_) lblShft_->setVisible(on);
}

void TfmSeTe::ShowTypeView(int type) {
    // The view depends on the type and on the length in its template.
    const TypeView v = TypeViewOf(type, TypeTemplateOf(ctx_, type).Lg);
    for (QWidget* w : std::initializer_list<QWidget*>{head_->cbStNr, cbShft_, sfTfk_})
        SetShown(w, v.groupA);
    for (QWidget* w : std::initializer_list<QWidget*>{sfTge_, sfUeb_, cbDa_, sfSys_, sfTelNr_,
                                                      sfLg_, sfB_[0], sfB_[1]})
        SetShown(w, v.groupB);
    // Bytes 3 to 9 show only outside the memo view and below the info field count. With infoFields
    // 5, sfB_[2] to sfB_[4] (bytes 3 to 5) appear.
    for (int i = 2; i < 9; ++i) SetShown(sfB_[i], !v.memo && i < v.infoFields);
    memo_->setVisible(v.memo);
    head_->lblStNr->setText(QTxt(ctx_, v.stationLabel));
    form_->SetFieldLabel(*sfTfk_, v.functionLabel);
    if (v.memo) form_->SetHint(memo_, v.memoHint);
}

void TfmSeTe::FillMemo(bool converted) {
    std::string text;
    if (working_.Head.Entry.Typ == kTypeFreeBits)
        text = FormatFreeBits(working_);
    else if (converted)
        text = FormatFrameAsLevels(working_, LevelSendLine(ctx_).SpZt);
    else
        text = FormatLevelWords(ctx_, working_);
    memo_->setPlainText(FromCp1252(text));
    // The text is read back after setting, so it matches what the memo actually holds. MemoValid
    // skips parsing while the memo still equals it.
    memoAsFilled_ = memo_->toPlainText();
}

bool TfmSeTe::MemoValid() {
    const int type = working_.Head.Entry.Typ;
    if (type != kTypeFreeBits && type != kTypeLevelWords) return true;
    // What the editor put there itself stands, even data from elsewhere it would not take.
    if (memo_->toPlainText() == memoAsFilled_) return true;
    const std::string text = Utf8ToCp1252(memo_->toPlainText().toStdString());
    const auto fault = type == kTypeFreeBits ? CheckFreeBits(text) : CheckLevelWords(text);
    if (!fault) return true;
    using Kind = MemoFault::Kind;
    // A fault of too many values or a missing bit character has its own text. Any other kind takes
    // the level or duration message. The fault's position goes into the text.
    const int message = fault->kind == Kind::kTooMany ? txt::kCellTooManyValues
                        : fault->kind == Kind::kNoBit ? txt::kMemoBitChar
                                                      : txt::kMemoLevelOrDuration;
    ctx_.ui.ShowMessage(FormatText(ctx_.Txt(message), {FmtArg(fault->position)}),
                        MessageKind::kError, MessageButtons::kOk);
    // Focus returns to the memo so the text can be corrected.
    memo_->setFocus();
    return false;
}

bool TfmSeTe::Store() {
    // A type chosen in the list but not yet left is applied first, so what is checked and stored
    // matches the combo.
    cbTelTypChange();
    if (!form_->AllValid() || !MemoValid()) return false;
    ReadForm();
    StoreTelegram(ctx_, slot_, working_);
    if (onStored) onStored(slot_);
    return true;
}

void TfmSeTe::btnOKClick() {
    if (Store()) close();
}

void TfmSeTe::btnSendClick() {
    if (!Store()) return;
    // Slots count from 1. The send request uses the stored table entry, not the working copy.
    TSendTelegram& stored = ctx_.sendTelegrams.Items[slot_ - 1];
    RequestSend(ctx_, stored.Head);
    form_->FocusControl(working_.Head.FocusIndex);
    if (!SendingChangesTelegram(ctx_, stored)) return;
    // Shifted bytes and counters change with each transmission: show what was sent.
    QTimer::singleShot(kShiftReadBackMs, this, [this] {
        working_ = ctx_.sendTelegrams.Items[slot_ - 1];
        FillForm();
    });
}

void TfmSeTe::Escape() {
    // A type picked but not yet applied counts as a change, even when the read telegram matches
    // the stored one.
    const bool typeChanged = cbTelTyp_->currentIndex() != previousType_;
    ReadForm();
    // The window closes without asking only when nothing differs from the table entry; otherwise
    // it closes only if the user agrees to discard. ReadForm has already updated the working copy
    // in either case.
    if ((!typeChanged && SameTelegram(working_, ctx_.sendTelegrams.Items[slot_ - 1])) ||
        AskYesNo(ctx_, txt::kAskDiscardChanges))
        close();
}

QMenu* TfmSeTe::LoadSaveMenu() const {
    return buttons_->pmLoadSave;
}

void TfmSeTe::contextMenuEvent(QContextMenuEvent* event) {
    buttons_->pmLoadSave->popup(event->globalPos());
}

void TfmSeTe::miSaveClick() {
    cbTelTypChange();
    if (!form_->AllValid() || !MemoValid()) return;
    // Fields and memo are checked before the file dialog, so an invalid form never asks for a
    // file.
    const auto file =
        AskEditorSaveFile(ctx_, dialogs_, txt::kTelegramSave, txt::kTelegramFilePrefix, slot_);
    if (!file) return;
    // The slot is stored first, and the file text is built from the table entry rather than the
    // working copy.
    Store();
    SaveEditorFile(ctx_, *file,
                   TelegramFileText(ctx_.sendTelegrams.Items[slot_ - 1], ctx_.run.FieldSeparator));
}

void TfmSeTe::miLoadClick() {
    const auto text =
        LoadEditorFile(ctx_, dialogs_, txt::kTelegramLoad, txt::kTelegramFilePrefix, slot_);
    // A cancelled dialog or text that does not apply ends here. A loaded telegram goes into the
    // working copy and reaches the table only when stored.
    if (!text ||
        !ApplyTelegramFileText(*text, ctx_.run.FieldSeparator, working_, ctx_.general.Type17Option))
        return;
    // The loaded telegram is shown as loaded; the field groups follow its type.
    FillForm();
    ctx_.run.SendFileModified = true;
}

void TfmSeTe::ShowSendState() {
    const TSendHeader& h = ctx_.sendTelegrams.Items[slot_ - 1].Head;
    // Send states outside 0 to 3 are clamped so the text id stays among the four state texts from
    // kSendStateBase; a state of 5 shows state 3.
    const int state = std::clamp(h.SendState, 0, 3);
    sendState_->setText(
        FromCp1252(FormatText(ctx_.Txt(txt::kSentCountFormat), {FmtArg(h.SentCount)})) + " - " +
        QTxt(ctx_, txt::kSendStateBase + state));
}

}  // namespace vadrix
