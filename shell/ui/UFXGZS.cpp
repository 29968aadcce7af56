/*
 * Builds the risk-notice dialog: a centred bold title above a read-only text box inside the
 * inherited panel. Each time the form shows, it reads up to a size limit of "fxgz.rtf", turns it
 * into plain text and puts that text in the box.
 */
#include "shell/ui/UFXGZS.h"

#include "shell/Installation.h"
#include "shell/RtfText.h"
#include "shell/ui/WindowLanguage.h"

#include <QFile>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kFXGZSTag = 5006;
// A notice is a few pages; more than this is not a notice, and the rest is left unread.
constexpr qint64 kMaxNoticeBytes = 4 * 1024 * 1024;

}  // namespace

TfrmFXGZS::TfrmFXGZS(QString noticeDir, QWidget *parent)
    : TfrmRzPanelFL(parent)
    , lblTitle(new QLabel(QStringLiteral("风险告知书"), RzPanel1))
    , Richedt(new QTextEdit(RzPanel1))
    , m_noticeDir(std::move(noticeDir))
{
    setObjectName(QStringLiteral("frmFXGZS"));
    SetTag(*this, kFXGZSTag);
    setWindowTitle(QStringLiteral("风险告知书"));
    resize(640, 480);

    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    // The title is one and a half times the inherited point size.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    lblTitle->setFont(titleFont);

    Richedt->setObjectName(QStringLiteral("Richedt"));
    Richedt->setReadOnly(true);
    // Both scroll bars stay visible even when the text fits.
    Richedt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Richedt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *layout = new QVBoxLayout(RzPanel1);
    layout->addWidget(lblTitle);
    layout->addWidget(Richedt, 1);
}

void TfrmFXGZS::FormShow()
{
    TfrmRzPanelFL::FormShow();
    QFile notice(InstalledFile(m_noticeDir, QStringLiteral("fxgz.rtf")));
    // The read stops at kMaxNoticeBytes, so a longer file is cut short and its groups may end
    // unclosed, which RtfToText reads without error. When the file cannot be opened, the box keeps
    // whatever it held.
    if (notice.open(QIODevice::ReadOnly))
        Richedt->setPlainText(RtfToText(notice.read(kMaxNoticeBytes)));
}
