#pragma once

#include <QWidget>

#include <iosfwd>
#include <memory>
#include <string>

#include "data/operator_settings.h"
#include "game/seams.h"
#include "ui/bot.h"
#include "ui/error_report.h"
#include "ui/hidden_window_tray.h"
#include "ui/list_box.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TForm2;

/// The operator's window. It owns the bot, whose live settings are its fields; creating it runs
/// the bot's start-up sequence.
class TForm1 : public QWidget, public SettingsFields, public GameWindow {
public:
    /// Reports go to the message box and to log. Start-up reads the working folder.
    explicit TForm1(std::ostream& log);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    /// The help window, owned by the program entry; none until it is set.
    void setHelpWindow(TForm2* help) { m_help = help; }

    // Handlers, each entered through the general error report.
    void FormCreate();
    void FormDestroy();
    void SaveAll();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void RadioButton1Click();
    void RadioButton2Click();

    // OperatorSettings: the widgets' current values, in Windows-1251.
    std::string channel() const override;
    std::string interval() const override;
    std::string ownerNick() const override;
    std::string skipPenalty() const override;
    std::string port() const override;
    std::string wordsUntilStop() const override;
    bool powerPoints() const override;
    Pieces pieces() const override;
    bool wordInTopic() const override;
    bool adminsOnly(AdminFlag flag) const override;
    void setChannel(const std::string& value) override;
    void setInterval(const std::string& value) override;
    void setOwnerNick(const std::string& value) override;
    void setSkipPenalty(const std::string& value) override;
    void setPort(const std::string& value) override;
    void setWordsUntilStop(const std::string& value) override;
    void setPowerPoints(bool value) override;
    void setPieces(Pieces value) override;
    void setWordInTopic(bool value) override;
    void setAdminsOnly(AdminFlag flag, bool value) override;

    // GameWindow
    void hideWindow() override;
    void showWindow() override;
    void setLastMessage(const std::string& line) override;

    /// Every event of the window runs through the bot's guard, after the boxes' edits have
    /// reached their lists.
    Bot& bot() { return m_bot; }
    MessageBoxReport& errorReport() { return m_report; }
    HiddenWindowTray& tray() { return m_tray; }
    /// The box that lists the files a save left alone; none before such a save.
    QMessageBox* notSavedBox() { return m_notSaved.get(); }

    // Controls, by their designer names.
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    QLabel* Label12;
    QLabel* Label13;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QRadioButton* RadioButton4;
    QCheckBox* CheckBox1;
    QCheckBox* Start;
    QCheckBox* Stop;
    QCheckBox* Stat;
    QCheckBox* Sled;
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    QPlainTextEdit* Memo3;
    QPlainTextEdit* Memo4;
    QPlainTextEdit* Admins;
    QPlainTextEdit* Fraz;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void setTabOrder();
    void syncBoxes();
    void showNotSaved(const std::string& files);
    QCheckBox* flagBox(AdminFlag flag) const;

    std::ostream& m_log;
    MessageBoxReport m_report;
    Bot m_bot;

    std::unique_ptr<ListBox> m_dictionaryBox;
    std::unique_ptr<ListBox> m_wordListBox;
    std::unique_ptr<ListBox> m_scoresBox;
    std::unique_ptr<ListBox> m_settingsBox;
    std::unique_ptr<ListBox> m_phrasesBox;
    std::unique_ptr<ListBox> m_adminsBox;

    QButtonGroup* m_pointsGroup;
    QButtonGroup* m_piecesGroup;
    std::unique_ptr<QMessageBox> m_notSaved;
    TForm2* m_help = nullptr;
    HiddenWindowTray m_tray;
};
