/*
 * Builds the window in which a person sets password protection, encryption, sound, automatic
 * compression and the diary's path, and saves those choices. The constructor lays out the
 * controls, Form_Load fills them from ProgramState, and Command2_Click saves. A save makes a
 * digest where one is needed, gathers the boxes into a copy of the state, prepares the settings,
 * changes the diary's encryption, commits the settings and only then updates the shared
 * ProgramState. Command1_Click stands apart: it compacts the diary at once, without waiting for a
 * save.
 */
#include "ui/dialogs/options.h"

#include "platform/backgrounds.h"
#include "platform/centerform.h"
#include "platform/clock.h"
#include "platform/designfonts.h"
#include "platform/passwordbox.h"
#include "platform/prompts.h"
#include "platform/services.h"
#include "platform/settingsstore.h"
#include "platform/twips.h"
#include "state/passphraserule.h"
#include "state/programstate.h"
#include "state/settingscatalogue.h"
#include "store/diarystore.h"
#include "ui/dialogs/encryptionchange.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

using namespace SettingsCatalogue;

namespace {

// A check box's three values: unchecked, checked and grey.
int valueOf(const QCheckBox &box)
{
    // A cast of the check state would not do: Qt numbers grey 1 and checked 2, the reverse of the
    // values used here.
    switch (box.checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

// The flags' two separate tests: a value that is neither true nor false leaves the box as
// designed.
void showFlag(QCheckBox &box, VbBoolean value)
{
    if (value == VbTrue)
        box.setCheckState(Qt::Checked);
    if (value == VbFalse)
        box.setCheckState(Qt::Unchecked);
}

// Returns the control with its own type, so that creating, placing and assigning fit in one
// expression. The measures are twips, relative to the control's parent.
template <typename Control>
Control *place(Control *control, double left, double top, double width, double height)
{
    Twips::place(*control, left, top, width, height);
    return control;
}

} // namespace

// The state and the services are kept as references and must outlive the window. The controls show
// only their design values until Form_Load is called, which the constructor does not do.
Options::Options(ProgramState &state, Services &services, DiaryStore *diary, QWidget *parent)
    : QWidget(parent, Qt::Window), m_state(state), m_services(services), m_diary(diary),
      m_banner(Backgrounds::optionsBanner())
{
    m_makeDigest = PassPhraseRule::make;
    // Closing the window also deletes it, so it must be created with new, and a caller may not
    // keep using a plain pointer to it after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(DesignFonts::windowDefault());
    setWindowTitle(QStringLiteral("Quillo 96 Options"));
    resize(Twips::rect(0, 0, 6930, 3840).size());

    Frame1 = place(new QGroupBox(QStringLiteral("Security Options"), this), 120, 1320, 3255, 1815);
    chkPasswordProtection =
        place(new QCheckBox(QStringLiteral("Password Protection"), Frame1), 120, 240, 2775, 255);
    Label1 = place(new QLabel(QStringLiteral("Username:"), Frame1), 240, 600, 1215, 255);
    UserName = place(new QLineEdit(Frame1), 1080, 600, 1695, 285);
    UserName->setObjectName(QStringLiteral("UserName"));
    Label2 = place(new QLabel(QStringLiteral("Password:"), Frame1), 240, 960, 1215, 255);
    Password = place(new QLineEdit(Frame1), 1080, 960, 1695, 285);
    Password->setObjectName(QStringLiteral("Password"));
    makePasswordBox(*Password);
    chkUseEncrypt = place(new QCheckBox(QStringLiteral("Encrypt Entries"), Frame1), 120, 1440, 2415, 255);

    Frame2 = place(new QGroupBox(QStringLiteral("Diary Options"), this), 3600, 1320, 3255, 1815);
    chkCompress = place(new QCheckBox(QStringLiteral("Compress Diary"), Frame2), 120, 240, 1815, 255);
    txtLastCompress = place(new QLabel(QStringLiteral("The diary was last compresses 35 day(s) ago"), Frame2),
                            480, 480, 2655, 495);
    txtLastCompress->setWordWrap(true);
    // The position counts from Frame2, not from the window: 480, 960 inside a frame at 3600, 1320
    // lies at 4080, 2280 in the window. Moving a frame therefore moves its controls with it.
    Command1 = place(new QPushButton(QStringLiteral("Compress Now"), Frame2), 480, 960, 2655, 255);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = place(new QPushButton(QStringLiteral("Save"), this), 5640, 3360, 1215, 375);
    Command2->setObjectName(QStringLiteral("Command2"));
    chkSound = place(new QCheckBox(QStringLiteral("Sound"), Frame2), 120, 1320, 2775, 255);
    // This design value matters: showFlag leaves the box checked when the stored flag is neither
    // true nor false.
    chkSound->setCheckState(Qt::Checked);
    Label3 = place(new QLabel(QStringLiteral("Path to diary data files:"), this), 120, 3240, 1935, 255);
    Text1 = place(new QLineEdit(QStringLiteral("diary.mdb"), this), 120, 3480, 5415, 285);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Path to diary data files"));
    UserName->setAccessibleName(QStringLiteral("Username"));
    Password->setAccessibleName(QStringLiteral("Password"));

    // The Tab key follows this list, not the order of creation: each control is chained to the one
    // before it, so nine controls take eight calls. A new control has to be put in the list to get
    // a definite place.
    const QList<QWidget *> order = {chkPasswordProtection, UserName, Password, chkUseEncrypt, chkCompress,
                                    Command1, Command2, chkSound, Text1};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // A shortcut's default context is its window, so F1 works whichever control has the focus. The
    // window only passes the key on as a signal.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &Options::helpRequested);
    // The enabling rule follows the box's state, however it changes: a click, the keyboard or a
    // screen reader's toggle.
    connect(chkPasswordProtection, &QCheckBox::stateChanged, this, &Options::chkPasswordProtection_Click);
    connect(Command1, &QPushButton::clicked, this, &Options::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Options::Command2_Click);
}

// The count goes through QString::number, which writes it as digits: 35 gives "The diary was last
// compressed 35 day(s) ago." The type limits the count to 0 to 255.
QString Options::lastCompressText(quint8 days)
{
    return QStringLiteral("The diary was last compressed ") + QString::number(days) +
           QStringLiteral(" day(s) ago.");
}

// Fills the controls from the state and the stored marker. It is called after construction and
// before the person edits anything, because it overwrites whatever the boxes hold.
void Options::Form_Load()
{
    CenterForm(*this);
    // The protection marker is read from the store itself, not from ProgramState.
    const QString marker = m_services.settings.get(application(), sectionGeneral(), keySecurity(), QString());
    if (marker == protectionOn()) {
        chkPasswordProtection->setCheckState(Qt::Checked);
        // Called directly because stateChanged is emitted only when the state really changes; a
        // box that was checked already would leave the two fields as they were.
        chkPasswordProtection_Click();
        UserName->setText(m_state.UserName);
        // The stored pass phrase never comes into the window.
        Password->clear();
    } else {
        chkPasswordProtection->setCheckState(Qt::Unchecked);
        // A new box is unchecked from the start, so unchecking it emits no signal and the enabling
        // rule does not run. The fields are disabled here by hand for that reason.
        UserName->setEnabled(false);
        Password->setEnabled(false);
    }
    showFlag(*chkSound, m_state.Sound);
    showFlag(*chkCompress, m_state.AutoCompress);
    txtLastCompress->setText(lastCompressText(m_state.DaysSinceCompress));
    showFlag(*chkUseEncrypt, m_state.EncryptEntries);
    Text1->setText(m_state.DataPath);
}

void Options::chkPasswordProtection_Click()
{
    // Disabling keeps the text, so unchecking and checking again brings it back.
    const bool enabled = valueOf(*chkPasswordProtection) == 1;
    UserName->setEnabled(enabled);
    Password->setEnabled(enabled);
}

void Options::Command1_Click()
{
    // The diary may be null or closed while the window is open, so both are tested at the click
    // and not once at construction.
    if (!m_diary || !m_diary->isOpen()) {
        m_services.prompts.messageBox(this, QStringLiteral("No diary is open, so there is nothing to compress."),
                                      MessageStyle::Exclamation);
        return;
    }
    const Result compacted = m_diary->compact(m_services.clock.today());
    if (!compacted) {
        m_services.prompts.messageBox(
            this, QStringLiteral("The diary could not be compressed; it is unchanged. ") + compacted.error,
            MessageStyle::Exclamation);
        return;
    }
    // Reached only after a successful compaction, so a failed one keeps the old count in both the
    // state and the label.
    m_state.DaysSinceCompress = 0;
    txtLastCompress->setText(lastCompressText(0));
}

// Replaces PassPhraseRule::make, which the constructor sets. The maker must be callable, since
// calling an empty std::function throws, and it must report failure by returning an empty string,
// which Command2_Click tests for.
void Options::setDigestMaker(DigestMaker maker)
{
    m_makeDigest = std::move(maker);
}

QString Options::digestFailedText()
{
    return QStringLiteral("The password could not be stored safely: there was not enough memory. Nothing "
                          "was saved; close other programs and try again.");
}

// Works on a copy, so m_state stays untouched while the save can still fail. Fields without a
// control here, such as DaysSinceCompress, are carried over unchanged.
ProgramState Options::chosenState(const std::optional<QString> &digest) const
{
    ProgramState chosen = m_state;
    if (valueOf(*chkPasswordProtection) == 1) {
        chosen.PasswordProtected = VbTrue;
        // Without a digest the stored pass phrase is kept: the person typed nothing and what is
        // stored is a digest already.
        if (digest)
            chosen.PassPhrase = *digest;
        chosen.UserName = UserName->text();
    } else {
        // Turning protection off forgets the name and the pass phrase; turning it on again in a
        // later window starts without them.
        chosen.PasswordProtected = VbFalse;
        chosen.PassPhrase.clear();
        chosen.UserName.clear();
    }
    // Unlike the two flags below, a grey box counts as unchecked here. The flag follows its box
    // even with protection off, which is the case Command2_Click gives a notice about.
    chosen.EncryptEntries = toVbBoolean(valueOf(*chkUseEncrypt) == 1);
    // A grey box leaves the flag as it was.
    if (valueOf(*chkSound) != 2)
        chosen.Sound = toVbBoolean(valueOf(*chkSound) == 1);
    if (valueOf(*chkCompress) != 2)
        chosen.AutoCompress = toVbBoolean(valueOf(*chkCompress) == 1);
    chosen.DataPath = Text1->text();
    return chosen;
}

// Takes the chosen state and not m_state, because the values are prepared before m_state is
// updated. The marker, the pass phrase and the name all hang on the one protection flag, so they
// cannot disagree in the store.
QList<SettingsValue> Options::settingsValues(const ProgramState &chosen)
{
    const bool protectedNow = chosen.PasswordProtected == VbTrue;
    return {
        {sectionGeneral(), keySecurity(), protectedNow ? protectionOn() : protectionOff()},
        {sectionSecurity(), keyPassPhrase(), protectedNow ? chosen.PassPhrase : QStringLiteral("")},
        {sectionSecurity(), keyUserName(), protectedNow ? chosen.UserName : QStringLiteral("")},
        {sectionGeneral(), keyEncrypt(), booleanText(chosen.EncryptEntries)},
        {sectionGeneral(), keySound(), booleanText(chosen.Sound)},
        {sectionGeneral(), keyAutoCompress(), booleanText(chosen.AutoCompress)},
        {sectionGeneral(), keyDataPath(), chosen.DataPath},
    };
}

// Must run before Command2_Click updates m_state, because it reads the pass phrase stored so far.
// Once m_state held the new digest, the request would no longer carry the old value.
EncryptionChange::Request Options::encryptionRequest() const
{
    EncryptionChange::Request request;
    const bool protectionOn = valueOf(*chkPasswordProtection) == 1;
    // Encryption needs both boxes. With "Encrypt Entries" checked and protection off, the request
    // asks for an unencrypted diary although the saved flag stays true.
    request.encrypt = protectionOn && valueOf(*chkUseEncrypt) == 1;
    if (protectionOn) {
        // The pass phrase in force after the save, as the save will store it.
        if (!Password->text().isEmpty())
            request.passPhrase = Password->text();
        else if (!PassPhraseRule::isDigest(m_state.PassPhrase))
            request.passPhrase = m_state.PassPhrase;
        request.storedPassPhrase = m_state.PassPhrase;
    }
    return request;
}

void Options::Command2_Click()
{
    // The digest of a new pass phrase is made before anything changes: when it cannot be made,
    // nothing is saved and the window stays open. An empty digest is never stored.
    std::optional<QString> digest;
    // A digest is made in two cases: a pass phrase was typed, or the stored one is not a digest
    // yet and is converted by this save. Otherwise the optional stays empty, which chosenState
    // reads as "keep what is stored".
    if (valueOf(*chkPasswordProtection) == 1) {
        if (!Password->text().isEmpty())
            digest = m_makeDigest(Password->text());
        else if (!PassPhraseRule::isDigest(m_state.PassPhrase))
            digest = m_makeDigest(m_state.PassPhrase);
        if (digest && digest->isEmpty()) {
            m_services.prompts.messageBox(this, digestFailedText(), MessageStyle::Exclamation);
            return;
        }
    }
    // Settings and diary change as one: the new settings are written aside first, the diary
    // changes next, and only then are the settings put in force. Whatever fails before that
    // leaves both as they were, and the window stays open with everything typed.
    const ProgramState chosen = chosenState(digest);
    const std::unique_ptr<PreparedSettings> prepared =
        m_services.settings.prepare(application(), settingsValues(chosen));
    if (!prepared) {
        m_services.prompts.messageBox(this, settingsNotSavedText(), MessageStyle::Exclamation);
        return;
    }
    // Filled by apply and handed on to undo or finish, so the same object has to live through the
    // whole save.
    EncryptionChange::Change change;
    if (!EncryptionChange::apply(m_diary, encryptionRequest(), m_services.prompts, this, &change))
        return;
    if (!prepared->commit()) {
        // The diary has changed by now but the settings have not, so the change is taken back. The
        // text that undo returns is added to the message.
        const QString diaryNow = EncryptionChange::undo(m_diary, change, this);
        m_services.prompts.messageBox(this, settingsNotSavedText() + diaryNow, MessageStyle::Exclamation);
        return;
    }
    // These seven fields match the seven values of settingsValues. A further option needs its line
    // here, there and in chosenState, or the running program and the store will differ.
    m_state.PasswordProtected = chosen.PasswordProtected;
    m_state.PassPhrase = chosen.PassPhrase;
    m_state.UserName = chosen.UserName;
    m_state.EncryptEntries = chosen.EncryptEntries;
    m_state.Sound = chosen.Sound;
    m_state.AutoCompress = chosen.AutoCompress;
    m_state.DataPath = chosen.DataPath;
    // Comes after the commit, since from here on the change is no longer undone.
    EncryptionChange::finish(m_diary, change, m_services.prompts, this);
    if (m_state.EncryptEntries && !m_state.PasswordProtected)
        m_services.prompts.messageBox(this, encryptionNeedsProtectionText(), MessageStyle::Information);
    close();
}

QString Options::settingsNotSavedText()
{
    return QStringLiteral("The options could not be saved: the settings file cannot be written.");
}

QString Options::encryptionNeedsProtectionText()
{
    return QStringLiteral("Your entries are encrypted only while Password Protection is on. Turn on Password "
                          "Protection and choose a password to encrypt them.");
}

// The children paint themselves over the banner. The frames start 1320 twips down, which leaves
// the top of the window for it.
void Options::paintEvent(QPaintEvent *)
{
    QPainter(this).drawPixmap(0, 0, m_banner);
}
