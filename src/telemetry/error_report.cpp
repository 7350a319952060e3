/*
 * Reduces an exception to a domain, a code and a description made of these two and the context's
 * name, so the text of what() is never copied into the record. The domain comes from a platform
 * error itself, else from the program's own type name, else from the demangled class name.
 */
#include "error_report.h"

#include "app_store_lookup_failed.h"

#include <cxxabi.h>

#include <algorithm>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace brindlecap {

namespace {

bool isPlainName(const QString &name)
{
    // Spelled-out ranges admit ASCII only, where QChar::isLetterOrNumber() would take letters of
    // any script. all_of() is true for an empty range, hence the separate test.
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

// "(anonymous namespace)::Boom<int>" gives "Boom". Anything that does not end
// as a plain identifier (a lambda, an unbalanced name) gives "Error", because
// the name becomes the report's type, which the privacy filter never scrubs.
QString plainTypeName(const std::type_info &type)
{
    // The demangler allocates its result with malloc, so free has to release it.
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    if (status != 0 || !demangled)
        return QStringLiteral("Error");

    // Arguments go before the search for "::", which would otherwise find one inside them:
    // "a::Box<b::Item>" becomes "a::Box", then "Box".
    QString withoutArguments;
    int depth = 0;
    for (const QChar c : QString::fromUtf8(demangled.get())) {
        if (c == u'<') {
            ++depth;
        } else if (c == u'>') {
            if (--depth < 0)
                return QStringLiteral("Error");
        } else if (depth == 0) {
            withoutArguments.append(c);
        }
    }
    if (depth != 0)
        return QStringLiteral("Error");

    const qsizetype separator = withoutArguments.lastIndexOf(QStringLiteral("::"));
    const QString name = separator < 0 ? withoutArguments : withoutArguments.mid(separator + 2);
    return isPlainName(name) ? name : QStringLiteral("Error");
}

} // namespace

QString reportName(ErrorContext context)
{
    switch (context) {
    case ErrorContext::deviceRead: return QStringLiteral("device_read");
    case ErrorContext::appStoreLookup: return QStringLiteral("app_store_lookup");
    case ErrorContext::deleteApp: return QStringLiteral("delete");
    case ErrorContext::update: return QStringLiteral("update");
    }
    Q_UNREACHABLE();
}

PlatformError errorReport(const std::exception &error, ErrorContext context)
{
    QString domain;
    // Stays 1 for an error that carries no number.
    qint64 code = 1;
    if (const auto *platform = dynamic_cast<const PlatformError *>(&error)) {
        domain = platform->domain();
        code = platform->code();
    } else if (const auto *own = dynamic_cast<const Error *>(&error)) {
        domain = own->typeName();
        // With a count of 3 and the lookup context, the description reads "app_store_lookup:
        // AppStoreLookupFailed 3".
        if (const auto *lookup = dynamic_cast<const AppStoreLookupFailed *>(&error))
            code = lookup->count;
    } else {
        // std::exception is polymorphic, so typeid names the object's actual class, not the
        // parameter's.
        domain = plainTypeName(typeid(error));
    }
    // Concatenated rather than arg(): a "%1" inside the domain must stay as it is.
    const QString description = reportName(context) + QStringLiteral(": ") + domain + u' ' + QString::number(code);
    return PlatformError(domain, code, description);
}

} // namespace brindlecap
