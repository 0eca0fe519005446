/*
 * Builds the operator's window at fixed pixel positions and binds six of its text boxes to the
 * bot's line lists through ListBox. It also serves as the bot's settings source and game window:
 * the getters turn widget text into Windows-1251 bytes, and the setters turn bytes back into
 * screen text. The constructor orders its steps so that the boxes and the before-event hook exist
 * before FormCreate runs the bot's start-up. Every button click and tray action enters through the
 * bot's guardedEntry, which first copies the editable boxes into their lists. Saving writes back
 * only the files the start-up read in whole, and tells the operator which files it skipped.
 */
#include "ui/Unit1.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>
#include <limits>
#include <ostream>

#include "data/data_files.h"
#include "data/encoding.h"
#include "data/settings_file.h"
#include "link/UDP.h"
#include "ui/Unit2.h"
#include "ui/form_style.h"
#include "ui/version.h"

namespace {

// Client area in pixels; the constructor centres the window by half of each, 198 and 190 after
// integer division.
constexpr int kClientWidth = 397;
constexpr int kClientHeight = 381;
// Length the operator may type into the channel field; only a longer value loaded from settings
// raises the limit above this.
constexpr int kChannelTypingLimit = 254;
// Outer heights, frame included, of the "Словарь" toggle.
constexpr int kDictionaryHeight = 540;
constexpr int kNormalHeight = 415;
// An outer height below this counts as folded, so Button6Click unfolds the window; at or above it,
// the window folds back.
constexpr int kToggleBelow = 416;

// Turns Windows-1251 bytes from the bot into a QString for display.
QString screenText(const std::string& cp1251) {
    return QString::fromStdString(encoding::toUtf8(cp1251));
}

// Turns widget text back into the bot's Windows-1251 bytes through encoding::fromUtf8Lossy.
std::string bytesOf(const QString& text) {
    return encoding::fromUtf8Lossy(text.toStdString());
}

// Sets absolute geometry and hands back the same pointer, so creation and placement fit in one
// expression.
template <typename W>
W* place(W* widget, int x, int y, int width, int height) {
    widget->setGeometry(x, y, width, height);
    return widget;
}

// A multi-line box for a list: lines wrap at the box's width so no horizontal bar is needed, and
// Tab moves focus instead of typing a tab character into the list.
QPlainTextEdit* listBox(QWidget* parent, int x, int y, int width, int height, bool scrollBar) {
    auto* box = place(new QPlainTextEdit(parent), x, y, width, height);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(scrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    return box;
}

}  // namespace

// Both tray actions also pass through guardedEntry, so they sync the boxes first and report any
// throw like a click does.
TForm1::TForm1(std::ostream& log)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      m_log(log),
      m_report(QString::fromUtf8(version::kApplicationTitle), log),
      m_bot(BotSeams{*this, *this, m_report, log}),
      m_tray({[this] { m_bot.guardedEntry([this] { showWindow(); }); },
              [this] { m_bot.guardedEntry([this] { close(); }); }},
             log, &QSystemTrayIcon::isSystemTrayAvailable) {
    // Order matters: the controls must exist before applyStartValues fills them and before the
    // ListBoxes bind to them.
    createControls();
    applyStartValues(*this);
    setTabOrder();
    // Each ListBox ties a text box to one of the bot's lists; all six must be built before
    // FormCreate, which shows every list.
    m_dictionaryBox = std::make_unique<ListBox>(*Memo1, m_bot.dictionaryList());
    m_wordListBox = std::make_unique<ListBox>(*Memo2, m_bot.wordList());
    m_scoresBox = std::make_unique<ListBox>(*Memo3, m_bot.scoreList());
    m_settingsBox = std::make_unique<ListBox>(*Memo4, m_bot.settingsList());
    m_phrasesBox = std::make_unique<ListBox>(*Fraz, m_bot.phraseList());
    m_adminsBox = std::make_unique<ListBox>(*Admins, m_bot.adminList());
    // Installed before start-up because guardedEntry runs this hook first, and syncBoxes needs the
    // boxes built above.
    m_bot.setBeforeEvent([this] { syncBoxes(); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The system's query before log-off or shutdown closes the socket.
        QObject::connect(app, &QGuiApplication::commitDataRequest, this, [this] {
            // There is no endpoint when start-up stopped before opening it, or after FormDestroy.
            if (TUDP* udp = m_bot.endpoint()) {
                udp->window().queryEndSession();
            }
        });
    }

    // Centres the client area on the primary screen's free area; with no screen the window keeps
    // its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
    }

    // Runs the bot's start-up last, when every box and hook is in place.
    FormCreate();
}

// Closes the bot's UDP endpoint while the window and its widgets still exist.
TForm1::~TForm1() {
    FormDestroy();
}

// All positions and sizes are fixed pixels, and setFixedSize keeps the operator from resizing the
// layout.
void TForm1::createControls() {
    setWindowTitle(QStringLiteral("Игра \"Буквомес\" v2.3"));
    form_style::applyFormFont(*this);
    setFixedSize(kClientWidth, kClientHeight);

    // Each helper parents the new widget to the form, so Qt deletes it with the form.
    auto label = [this](const QString& text, int x, int y, int w, int h) {
        return place(new QLabel(text, this), x, y, w, h);
    };
    auto edit = [this](const QString& text, int x, int y, int w, int h) {
        return place(new QLineEdit(text, this), x, y, w, h);
    };
    auto button = [this](const QString& text, int x, int y, int w, int h) {
        return place(new QPushButton(text, this), x, y, w, h);
    };
    auto check = [this](const QString& text, int x, int y, int w, int h) {
        return place(new QCheckBox(text, this), x, y, w, h);
    };

    Label6 = label(QStringLiteral("Канал:"), 64, 8, 34, 13);
    Edit1 = edit(QString(), 104, 8, 81, 21);
    Edit1->setMaxLength(kChannelTypingLimit);
    // The settings file may set a longer channel than the operator may type; the limit then
    // follows the text down and never cuts it.
    QObject::connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Example: a 300-character channel from settings sets the limit to 300; deleting one
        // character drops it to 299. The field can never grow back past what was loaded, and once
        // the text is under 254 the limit rests at 254.
        if (Edit1->maxLength() > kChannelTypingLimit && text.size() < Edit1->maxLength()) {
            Edit1->setMaxLength(std::max<int>(kChannelTypingLimit, text.size()));
        }
    });
    Label8 = label(QStringLiteral("Интервал(сек)"), 24, 40, 73, 13);
    Edit2 = edit(QString(), 104, 40, 81, 21);
    Label9 = label(QStringLiteral("Очки за !след"), 24, 72, 70, 13);
    Edit6 = edit(QString(), 104, 72, 81, 21);
    Label2 = label(QStringLiteral("Порт"), 72, 104, 25, 13);
    Edit5 = edit(QString(), 104, 104, 81, 21);
    Label12 = label(QStringLiteral("Слов до остановки"), 0, 136, 96, 13);
    Edit7 = edit(QString(), 104, 136, 81, 21);
    Label1 = label(QStringLiteral("Владелец бота"), 16, 168, 75, 13);
    Edit4 = edit(QString(), 104, 168, 81, 21);
    Button5 = button(QStringLiteral("Скрыть окно"), 72, 200, 113, 17);
    Button4 = button(QStringLiteral("Помощь"), 72, 224, 113, 17);
    Button1 = button(QStringLiteral("Сохранить "), 72, 248, 113, 17);

    GroupBox1 = place(new QGroupBox(QStringLiteral("Расчет очков"), this), 192, 0, 201, 57);
    RadioButton1 =
        place(new QRadioButton(QStringLiteral("2^длина слова -3"), GroupBox1), 8, 16, 185, 17);
    RadioButton2 =
        place(new QRadioButton(QStringLiteral("буква - очко"), GroupBox1), 8, 32, 185, 17);
    // The group makes the two point rules exclusive; it is a child of the form, not of GroupBox1.
    m_pointsGroup = new QButtonGroup(this);
    m_pointsGroup->addButton(RadioButton1);
    m_pointsGroup->addButton(RadioButton2);

    GroupBox2 = place(new QGroupBox(QStringLiteral("Куски слов"), this), 192, 64, 201, 65);
    RadioButton4 = place(new QRadioButton(QStringLiteral("Разрешить"), GroupBox2), 8, 16, 153, 17);
    RadioButton3 = place(new QRadioButton(QStringLiteral("Запретить"), GroupBox2), 8, 40, 153, 17);
    // Kept in a member because setPieces must switch its exclusivity off to clear both buttons.
    m_piecesGroup = new QButtonGroup(this);
    m_piecesGroup->addButton(RadioButton4);
    m_piecesGroup->addButton(RadioButton3);

    CheckBox1 = check(QStringLiteral(" Текущее слово в тему"), 192, 136, 145, 17);
    Start = check(QStringLiteral("!старт для админов"), 192, 160, 129, 17);
    Stop = check(QStringLiteral("!стоп для админов"), 192, 184, 121, 17);
    Stat = check(QStringLiteral("!стат для админов"), 192, 208, 121, 17);
    Sled = check(QStringLiteral("!след для админов"), 192, 232, 121, 17);

    // Label10 and Label11 share one spot; the phrases and admins buttons show one label and hide
    // the other, together with its list.
    Label11 = label(QStringLiteral("Админы"), 8, 256, 41, 13);
    Label10 = label(QStringLiteral("Фразы"), 8, 256, 37, 13);
    Label10->hide();
    Button6 = button(QStringLiteral("Словарь"), 240, 256, 49, 17);
    Button2 = button(QStringLiteral("Фразы"), 288, 256, 49, 17);
    Button3 = button(QStringLiteral("Админы"), 336, 257, 49, 16);
    // Admins and Fraz occupy the same rectangle, and only one is visible at a time, Admins at
    // first.
    Admins = listBox(this, 8, 272, 377, 105, true);
    Fraz = listBox(this, 8, 272, 377, 105, true);
    Fraz->hide();
    // Memo1 and its label lie below the normal client height of 381 and come into view only when
    // Button6 unfolds the window.
    Label13 = label(QStringLiteral("Словарь"), 8, 384, 43, 13);
    Memo1 = listBox(this, 9, 400, 376, 97, true);

    // Never shown: the word list, the score table, the settings list, the last-message line
    // and four labels that went with them.
    Memo2 = listBox(this, 0, 560, 633, 33, true);
    Memo3 = listBox(this, 0, 600, 633, 41, true);
    Memo4 = listBox(this, 0, 648, 633, 41, false);
    Edit3 = edit(QString(), 0, 536, 121, 21);
    // QLineEdit otherwise caps text at 32767 characters; this lets the last-message line take any
    // length.
    Edit3->setMaxLength(std::numeric_limits<int>::max());
    Label3 = label(QStringLiteral("Сообщения в чате:"), 0, 520, 96, 13);
    Label4 = label(QStringLiteral("Существующие слова:"), 0, 544, 112, 13);
    Label5 = label(QStringLiteral("Слова которые дает бот:"), 0, 584, 128, 13);
    Label7 = label(QStringLiteral("Очки игроков"), 0, 632, 70, 13);
    for (QWidget* w : std::initializer_list<QWidget*>{Memo2, Memo3, Memo4, Edit3, Label3, Label4,
                                                      Label5, Label7}) {
        w->hide();
    }

    // Routes each click through guardedEntry, so the boxes are synced first and a throw from the
    // handler reaches the error report; the pointer to member picks which handler runs.
    auto onClick = [this](QAbstractButton* b, void (TForm1::*handler)()) {
        QObject::connect(b, &QAbstractButton::clicked, this, [this, handler] {
            m_bot.guardedEntry([this, handler] { (this->*handler)(); });
        });
    };
    onClick(Button1, &TForm1::Button1Click);
    onClick(Button2, &TForm1::Button2Click);
    onClick(Button3, &TForm1::Button3Click);
    onClick(Button4, &TForm1::Button4Click);
    onClick(Button5, &TForm1::Button5Click);
    onClick(Button6, &TForm1::Button6Click);
    onClick(RadioButton1, &TForm1::RadioButton1Click);
    onClick(RadioButton2, &TForm1::RadioButton2Click);
}

void TForm1::setTabOrder() {
    // Each consecutive pair in this list is chained with QWidget::setTabOrder, so Tab walks it
    // from first to last, with the hidden controls included in the chain.
    const QWidget* order[] = {
        Edit1,        Edit3,     Memo1,  Memo2,   Memo3,        Edit2,        Memo4,
        Button1,      Edit6,     Edit4,  Edit5,   RadioButton1, RadioButton2, RadioButton4,
        RadioButton3, CheckBox1, Admins, Fraz,    Button2,      Button3,      Edit7,
        Start,        Stop,      Stat,   Button4, Sled,         Button5,      Button6};
    // The condition i + 1 < size stops one short, since each step links order[i] to order[i + 1].
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget::setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

// ---- start-up and the end

void TForm1::FormCreate() {
    // Failures inside start-up are reported by the bot itself; the result is not needed here.
    m_bot.startUp();
    // What the start-up read in, also when it stopped at a file.
    for (ListBox* box : {m_dictionaryBox.get(), m_wordListBox.get(), m_scoresBox.get(),
                         m_settingsBox.get(), m_phrasesBox.get(), m_adminsBox.get()}) {
        // Shows every list, including those a stopped start-up left at their initial text.
        box->showList();
    }
}

void TForm1::FormDestroy() {
    // Bot's destructor calls destroyEndpoint again; that second call resets an already empty
    // pointer.
    m_bot.destroyEndpoint();
}

void TForm1::closeEvent(QCloseEvent* event) {
    event->accept();
    // The help window or a report box may still be up; the program ends with this window.
    QCoreApplication::quit();
}

// ---- what each event reads first

void TForm1::syncBoxes() {
    // Only the three boxes the operator edits are copied into their lists; the word list, scores
    // and settings boxes only display.
    m_dictionaryBox->syncToList();
    m_phrasesBox->syncToList();
    m_adminsBox->syncToList();
}

// ---- saving

void TForm1::SaveAll() {
    // Syncs first so the operator's unsaved typing is written. storeSettings then writes the
    // widgets into the settings list, and the hidden settings box is refreshed from it.
    syncBoxes();
    storeSettings(*this, m_bot.settingsList());
    m_settingsBox->showList();

    struct Target {
        const LineList& list;
        const char* file;
        // A list whose read did not finish would overwrite its file with start values, so this
        // flag gates the save.
        bool read;
    };
    const StartupProgress& read = m_bot.progress();
    // The settings file also needs settingsApplied, because until ApplySettings has run the
    // widgets hold start values rather than the file's. Example: if loading phrases throws,
    // phrases, settings and admins are skipped and only the dictionary file is written. The word
    // list and scores are never saved here.
    const Target targets[] = {
        {m_bot.phraseList(), data_files::kPhrases, read.phrases},
        {m_bot.settingsList(), data_files::kSettings, read.settings && read.settingsApplied},
        {m_bot.adminList(), data_files::kAdmins, read.admins},
        {m_bot.dictionaryList(), data_files::kDictionary, read.dictionary},
    };
    std::string skipped;
    for (const Target& t : targets) {
        if (!t.read) {
            // A comma goes between names, never before the first.
            skipped += skipped.empty() ? "" : ", ";
            skipped += t.file;
            continue;
        }
        t.list.Save(t.file);
    }
    if (!skipped.empty()) {
        showNotSaved(skipped);
    }
}

// Logs the line, then reuses one message box across saves. show() does not block, application
// modality holds the other windows until the box is dismissed, and plain text keeps file names
// from being read as markup.
void TForm1::showNotSaved(const std::string& files) {
    const std::string text =
        "Not saved, because the failed start-up did not read them in: " + files + ".";
    m_log << text << std::endl;
    if (!m_notSaved) {
        m_notSaved = std::make_unique<QMessageBox>(QMessageBox::Information,
                                                   QString::fromUtf8(version::kApplicationTitle),
                                                   QString(), QMessageBox::Ok);
        m_notSaved->setWindowModality(Qt::ApplicationModal);
        m_notSaved->setTextFormat(Qt::PlainText);
    }
    m_notSaved->setText(QString::fromStdString(text));
    m_notSaved->show();
}

// ---- click handlers

void TForm1::Button1Click() {
    SaveAll();
}

// Swaps the shared rectangle over to the phrases list and its label.
void TForm1::Button2Click() {
    Admins->hide();
    Label11->hide();
    Fraz->show();
    Label10->show();
}

// Swaps the shared rectangle back to the admins list and its label.
void TForm1::Button3Click() {
    Fraz->hide();
    Label10->hide();
    Admins->show();
    Label11->show();
}

// Does nothing until setHelpWindow has supplied a window.
void TForm1::Button4Click() {
    if (m_help) {
        m_help->show();
    }
}

// The help window hides together with the main one.
void TForm1::Button5Click() {
    hideWindow();
    if (m_help) {
        m_help->hide();
    }
}

void TForm1::Button6Click() {
    // The frame is outer minus client height. Example with a 34-pixel frame: an outer height of
    // 415 is under 416, so the client grows to 540 − 34 = 506 and Memo1 shows. Pressed again, the
    // outer height of 540 drops the client back to 381.
    const int frame = frameGeometry().height() - geometry().height();
    const int outer = frameGeometry().height() < kToggleBelow ? kDictionaryHeight : kNormalHeight;
    setFixedHeight(outer - frame);
    m_dictionaryBox->fillIfInView();
}

// Checks the clicked rule and clears the other explicitly.
void TForm1::RadioButton1Click() {
    RadioButton1->setChecked(true);
    RadioButton2->setChecked(false);
}

void TForm1::RadioButton2Click() {
    RadioButton2->setChecked(true);
    RadioButton1->setChecked(false);
}

// ---- the live settings

std::string TForm1::channel() const {
    return bytesOf(Edit1->text());
}
std::string TForm1::interval() const {
    return bytesOf(Edit2->text());
}
std::string TForm1::ownerNick() const {
    return bytesOf(Edit4->text());
}
std::string TForm1::skipPenalty() const {
    return bytesOf(Edit6->text());
}
std::string TForm1::port() const {
    return bytesOf(Edit5->text());
}
std::string TForm1::wordsUntilStop() const {
    return bytesOf(Edit7->text());
}
bool TForm1::powerPoints() const {
    return RadioButton1->isChecked();
}

// Neither comes back when both buttons are clear, which setPieces(Pieces::Neither) can leave.
Pieces TForm1::pieces() const {
    if (RadioButton4->isChecked()) {
        return Pieces::Allowed;
    }
    return RadioButton3->isChecked() ? Pieces::Forbidden : Pieces::Neither;
}

bool TForm1::wordInTopic() const {
    return CheckBox1->isChecked();
}
bool TForm1::adminsOnly(AdminFlag flag) const {
    return flagBox(flag)->isChecked();
}

// Sled, and any value outside the four named cases, falls through to the last return.
QCheckBox* TForm1::flagBox(AdminFlag flag) const {
    switch (flag) {
        case AdminFlag::Start:
            return Start;
        case AdminFlag::Stop:
            return Stop;
        case AdminFlag::Stat:
            return Stat;
        case AdminFlag::Sled:
            break;
    }
    return Sled;
}

void TForm1::setChannel(const std::string& value) {
    const QString text = screenText(value);
    // Raises the typing limit to the loaded text's length first, because setText cuts any text
    // longer than maxLength.
    Edit1->setMaxLength(std::max<int>(kChannelTypingLimit, text.size()));
    Edit1->setText(text);
}

void TForm1::setInterval(const std::string& value) {
    Edit2->setText(screenText(value));
}
void TForm1::setOwnerNick(const std::string& value) {
    Edit4->setText(screenText(value));
}
void TForm1::setSkipPenalty(const std::string& value) {
    Edit6->setText(screenText(value));
}
void TForm1::setPort(const std::string& value) {
    Edit5->setText(screenText(value));
}
void TForm1::setWordsUntilStop(const std::string& value) {
    Edit7->setText(screenText(value));
}

// Checking one button of the exclusive group clears the other.
void TForm1::setPowerPoints(bool value) {
    (value ? RadioButton1 : RadioButton2)->setChecked(true);
}

void TForm1::setPieces(Pieces value) {
    if (value == Pieces::Neither) {
        // An exclusive group keeps one button checked; clearing both needs it open a moment.
        m_piecesGroup->setExclusive(false);
        RadioButton4->setChecked(false);
        RadioButton3->setChecked(false);
        m_piecesGroup->setExclusive(true);
        return;
    }
    (value == Pieces::Allowed ? RadioButton4 : RadioButton3)->setChecked(true);
}

void TForm1::setWordInTopic(bool value) {
    CheckBox1->setChecked(value);
}
void TForm1::setAdminsOnly(AdminFlag flag, bool value) {
    flagBox(flag)->setChecked(value);
}

// ---- what the chat can make the window do

void TForm1::hideWindow() {
    // Tells the tray whether the owner field is empty, read through ownerNick in Windows-1251.
    hide();
    m_tray.windowHidden(ownerNick().empty());
}

void TForm1::showWindow() {
    // A minimized window needs showNormal to come back; raise and activateWindow then bring it to
    // the front.
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
    m_tray.windowShown();
}

void TForm1::setLastMessage(const std::string& line) {
    // Goes into the hidden Edit3, which keeps the text though it is never shown.
    Edit3->setText(screenText(line));
}
