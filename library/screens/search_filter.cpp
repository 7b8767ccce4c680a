/*
 * Reduces both the search and each row's text to a plain form, then tests one for containing the
 * other. The search is folded once per change and kept, while row texts are folded each time the
 * filter runs.
 */
#include "library/screens/search_filter.h"

#include "library/screens/file_item_model.h"

namespace lorvane {

SearchFilter::SearchFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

QString SearchFilter::folded(const QString& text) {
    // Compatibility decomposition splits "é" into "e" and its accent, and "ﬁ" into "fi".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString plain;
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // "é" has become "e" plus a nonspacing accent by now, and dropping the accent leaves "e".
        if (c.category() != QChar::Mark_NonSpacing) {
            plain.append(c);
        }
    }
    return plain.toCaseFolded();
}

bool SearchFilter::matches(const QString& text, const QString& search) {
    return folded(text).contains(folded(search));
}

void SearchFilter::setSearchText(const QString& text) {
    // An unchanged text returns early, which spares filtering the rows again.
    if (text == searchText_) {
        return;
    }
    searchText_ = text;
    foldedSearch_ = folded(text);
    invalidateRowsFilter();
}

bool SearchFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // The folded text is tested, not the typed one: a lone combining accent folds to nothing and
    // so keeps every row.
    if (foldedSearch_.isEmpty()) {
        return true;
    }
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    for (const int role : {int(Qt::DisplayRole), int(FileItemModel::DetailsRole)}) {
        if (folded(index.data(role).toString()).contains(foldedSearch_)) {
            return true;
        }
    }
    return false;
}

}  // namespace lorvane
