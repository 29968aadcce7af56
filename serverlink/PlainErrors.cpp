/*
 * Rewrites raw texts starting with either of two known prefixes into language texts 2041 and 2042.
 * The rest of the raw text, trimmed, becomes the argument; any other text comes back unchanged.
 */
#include "serverlink/PlainErrors.h"

#include "shell/ULanguage.h"

namespace {

constexpr int kRefusedText = 2041;
constexpr int kNetworkText = 2042;

const QString kRefused = QStringLiteral("Socket Error # 10061 Connection refused: ");
const QString kNetwork = QStringLiteral("网络异常: ");

}  // namespace

QString PlainNetworkError(const QString &raw)
{
    if (raw.startsWith(kRefused))
        return LanguageText(kRefusedText).arg(raw.mid(kRefused.size()).trimmed());
    if (raw.startsWith(kNetwork))
        return LanguageText(kNetworkText).arg(raw.mid(kNetwork.size()).trimmed());
    return raw;
}
