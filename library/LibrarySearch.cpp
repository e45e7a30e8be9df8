/*
 * Gives the left view its search page script and answers the page's "searchKeys" requests with the
 * JSON that SearchKeysJson makes from the request's "names" list.
 */
#include "LibrarySearch.h"
#include "SearchKeys.h"
#include "browser/TEmbeddedWB.h"


TLibrarySearch::TLibrarySearch(TEmbeddedWB* leftView, QObject* parent) : QObject(parent)
{
    leftView->OfferPageScript(QStringLiteral(":/scripts/left_search.js"));
    connect(leftView, &TEmbeddedWB::OnPageRequest, this,
            [](TEmbeddedWB*, const QVariantMap& request, QString& answer) { Answer(request, answer); });
}

void TLibrarySearch::Answer(const QVariantMap& request, QString& answer)
{
    // Other requests leave answer untouched.
    if (request.value(QStringLiteral("what")).toString() != QLatin1String("searchKeys"))
        return;
    answer = QString::fromUtf8(SearchKeysJson(request.value(QStringLiteral("names")).toList()));
}
