/*
 * Formats the error box text and shows it, or hands title and text to a test's answer when one is
 * installed.
 */
#include "platform/qt/error_box.h"

#include <QMessageBox>

namespace vw {

namespace {

ErrorBoxAnswer& Answer() {
    // Built on first use, so setting an answer never depends on static initialisation order.
    static ErrorBoxAnswer answer;
    return answer;
}

QString Hex(std::uint32_t number) {
    // Eight zero-padded lower-case hex digits, so 255 gives 0x000000ff.
    return QStringLiteral("0x%1").arg(number, 8, 16, QLatin1Char('0'));
}

}  // namespace

QString ErrorBoxText(int code, std::string_view message, std::uint32_t windowNumber,
                     std::uint32_t controlNumber) {
    QString text = QStringLiteral("运行时出错!\n\n");
    if (code != 0) text += QStringLiteral("错误代码：%1\n\n").arg(code);
    text += QStringLiteral("错误信息：") +
            QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())) + "\n\n";
    text += QStringLiteral("窗口编号：%1  控件编号：%2").arg(Hex(windowNumber), Hex(controlNumber));
    return text;
}

void SetErrorBoxAnswer(ErrorBoxAnswer answer) { Answer() = std::move(answer); }

void ShowErrorBox(const QString& title, const QString& text) {
    if (Answer()) {
        Answer()(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    // Application-modal, so no other window takes input while it is open.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace vw
