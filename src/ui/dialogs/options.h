#pragma once

#include "platform/settingsstore.h"
#include "state/programstate.h"
#include "ui/dialogs/encryptionchange.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class DiaryStore;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct Services;

/** The Options window: password protection with its user name and pass phrase, the three
 *  flags and the path of the diary. Save writes ProgramState and the settings store and closes
 *  the window; closing it any other way writes nothing. */
class Options : public QWidget
{
    Q_OBJECT

public:
    /** diary is the open diary that "Compress Now" compacts; it may be null. */
    Options(ProgramState &state, Services &services, DiaryStore *diary, QWidget *parent = nullptr);

    void Form_Load();
    void chkPasswordProtection_Click();
    void Command1_Click();
    void Command2_Click();

    QGroupBox *Frame1;
    QCheckBox *chkPasswordProtection;
    QLabel *Label1;
    QLineEdit *UserName;
    QLabel *Label2;
    QLineEdit *Password;
    QCheckBox *chkUseEncrypt;
    QGroupBox *Frame2;
    QCheckBox *chkCompress;
    QLabel *txtLastCompress;
    QPushButton *Command1;
    QPushButton *Command2;
    QCheckBox *chkSound;
    QLabel *Label3;
    QLineEdit *Text1;

    /** The text of the compression label for a count of days. */
    static QString lastCompressText(quint8 days);
    /** The notice given when "Encrypt Entries" is saved with protection off. */
    static QString encryptionNeedsProtectionText();
    /** The message when the pass phrase's digest could not be made. */
    static QString digestFailedText();
    /** The message when the settings could not be written. */
    static QString settingsNotSavedText();

    /** Makes the digest stored for a pass phrase; empty when it could not. */
    using DigestMaker = std::function<QString(const QString &passPhrase)>;
    void setDigestMaker(DigestMaker maker);

signals:
    /** F1 was pressed in the window. */
    void helpRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    /** The state the boxes ask for, with the digest to store for the pass phrase. */
    ProgramState chosenState(const std::optional<QString> &digest) const;
    /** The seven values the settings store keeps for that state, in the order they are written. */
    static QList<SettingsValue> settingsValues(const ProgramState &chosen);

    DigestMaker m_makeDigest;
    /** What the boxes ask of the diary's encryption. */
    EncryptionChange::Request encryptionRequest() const;

    ProgramState &m_state;
    Services &m_services;
    DiaryStore *m_diary;
    QPixmap m_banner;
};
