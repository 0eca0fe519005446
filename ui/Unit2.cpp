/*
 * Builds the help window: a frameless, fixed-size panel at a fixed screen position with a cream
 * background. It holds a wrapping text box filled with the help text and a back button that hides
 * the window. helpLines supplies the text as one entry per line, and the constructor joins the
 * entries with newlines, so each empty entry becomes a blank line.
 */
#include "ui/Unit2.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/form_style.h"

// FramelessWindowHint removes the title bar, so the back button is the only control here that
// takes the window away.
TForm2::TForm2() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Помощь"));
    form_style::applyFormFont(*this);
    // The palette's Window colour paints only because autoFillBackground is switched on below.
    QPalette cream = palette();
    cream.setColor(QPalette::Window, QColor(255, 251, 240));
    setPalette(cream);
    setAutoFillBackground(true);
    // Size and place are fixed in screen coordinates, not relative to the main window.
    setFixedSize(423, 342);
    move(445, 359);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(8, 8, 409, 297);
    // The vertical bar stays on at all times, and lines wrap at the box's width instead of
    // scrolling sideways.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setPlainText(helpLines().join(QLatin1Char('\n')));

    Button1 = new QPushButton(QStringLiteral("Назад"), this);
    Button1->setGeometry(8, 312, 105, 25);
    // The click goes straight to Button1Click, not through the bot's guardedEntry like the main
    // window's buttons.
    QObject::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

// Hiding rather than closing keeps the window ready for the next press of the help button.
void TForm2::Button1Click() {
    hide();
}

// Static, so the text can be read without building the window. The entries cover the chat
// commands, the data files and each control of the main window.
QStringList TForm2::helpLines() {
    return {
        QStringLiteral("Игра \"Буквомес\" v2.3 Разработчики Mirtel и ZUR. Автор идеи tovrik48"),
        QString(),
        QStringLiteral("Цель игры: перестановка букв с целью составления новых слов."),
        QString(),
        QStringLiteral("Команды:"),
        QStringLiteral("!старт - запуск игры."),
        QStringLiteral("!стоп - остановка игры."),
        QStringLiteral("!след - пропустить слово."),
        QStringLiteral("!стат - десятка лучших."),
        QStringLiteral("!скрыть - скрыть окно бота (только для владельца)."),
        QStringLiteral("!показать - показать окно бота (только для владельца)."),
        QString(),
        QString(),
        QStringLiteral("Файлы:"),
        QStringLiteral("\"scores.txt\" - служит для сохранения статистики."),
        QStringLiteral("\"slova.txt\" - словарь."),
        QStringLiteral("\"spisok.txt\" - список слов выдаваемых ботом."),
        QStringLiteral("\"Admins.txt\" - список админов бота."),
        QStringLiteral("\"settings.txt\" - служит для сохранения настроек. "),
        QStringLiteral("\"Fraz.txt\"- фразы бота."),
        QString(),
        QString(),
        QStringLiteral("Элементы окна бота:"),
        QStringLiteral("\"Канал\" - название канала в котором будет игра."),
        QStringLiteral("\"Интервал\" - через какой интервал будут даваться новые слова."),
        QStringLiteral("\"Очки за !след\" - сколько очков будет сниматься за команду !след"),
        QStringLiteral("\"Порт\" - порт для подключения бота."),
        QStringLiteral("\"Слов до остановки\" - слов до остановки бота если никто не играет."),
        QStringLiteral("\"Владелец бота\" - ник владельца бота, служит для команды !скрыть"),
        QStringLiteral(
            "\"Расчет очков\"   - 2 в степени(длина слова минус 3) или очко за 1 букву."),
        QStringLiteral("\"Куски слов\" - Пример: КИНОЛОГ  разрешить или запретить слово КИНО."),
        QStringLiteral("\"Текущее слово в тему\" - слово будет выводится в тему для удобства. "),
        QStringLiteral("\"!старт, !стоп, !стат, !след\" - разрешить только админам."),
        QStringLiteral("\"Скрыть\" - скрыть окно бота."),
        QStringLiteral("\"Фразы\" - редактировать фразы выдаваемые ботом."),
        QStringLiteral("\"Админы\" - редактировать список админиов."),
        QStringLiteral("\"Словарь\" - редактирование словаря"),
        QString(),
        QString(),
        QStringLiteral("Советы:"),
        QString(),
        QStringLiteral("Ник владельца бота необходимо писать правильно с учетом регистра."),
        QString(),
        QStringLiteral("Если вы захотите добавить слово в словарь то необходимо "),
        QStringLiteral("добавить пробел перед и после слова (служит для разделения)."),
        QString(),
        QStringLiteral("Лучше не менять настройки вручную."),
        QString(),
    };
}
