/*
 * Looks for the start switches among the command-line parameters, skipping the first one, which is
 * the program name. The argv form converts each argument from the local 8-bit encoding and then
 * hands the list to the list form.
 */
#include "shell/StartSwitch.h"

namespace {

bool IsSwitch(const QString &parameter, QLatin1StringView word)
{
    // For the five-letter words a switch is exactly six characters, such as "-debug". Longer
    // parameters and a bare "-" fail here, and front() is never reached for an empty parameter.
    if (parameter.size() != word.size() + 1)
        return false;
    const QChar lead = parameter.front();
    if (lead != u'-' && lead != u'/' && lead != u'\\')
        return false;
    return parameter.sliced(1).compare(word, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool HasStartSwitch(const QStringList &arguments)
{
    for (const QLatin1StringView word : {QLatin1StringView("DEBUG"), QLatin1StringView("REDUZ")}) {
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            if (IsSwitch(arguments[i], word))
                return true;
        }
    }
    return false;
}

bool HasStartSwitch(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return HasStartSwitch(arguments);
}
