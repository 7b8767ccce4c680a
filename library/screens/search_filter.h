#pragma once

#include <QSortFilterProxyModel>
#include <QString>

namespace lorvane {

// Keeps the rows whose name, or whose artist and album line, holds the search text, the way
// people type it: any case, with or without accents ("deja" finds "Déjà").
class SearchFilter : public QSortFilterProxyModel {
  public:
    explicit SearchFilter(QObject* parent = nullptr);

    // The text that rows must hold; empty keeps every row.
    void setSearchText(const QString& text);
    const QString& searchText() const { return searchText_; }

    // `text` without case and accents, for comparing.
    static QString folded(const QString& text);
    // Whether `text` holds `search` once both are folded.
    static bool matches(const QString& text, const QString& search);

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    QString searchText_;
    QString foldedSearch_;
};

}  // namespace lorvane
