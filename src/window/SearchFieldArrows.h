#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemView;

// Arrow up and down typed in the search field move the document list's selection one row, while
// the field keeps the focus; every other key stays with the field.
class SearchFieldArrows : public QObject
{
    Q_OBJECT
public:
    // Watches `field` (which becomes the parent) and moves the selection of `list`.
    static SearchFieldArrows* install(QObject* field, QAbstractItemView* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SearchFieldArrows(QObject* field, QAbstractItemView* list);
    void move(int step);

    QPointer<QAbstractItemView> m_list;
};
