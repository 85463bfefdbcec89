#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace quenzo {

// Edits the cells of a directory table in line edits named "nameField" and "phoneNoField", and
// can commit an edit still open when the pane goes away.
class DirectoryCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // Writes the open editor's text into the model and closes it; nothing when none is open.
    void commitOpenEditor();
    // Closes the open editor without writing its text; nothing when none is open.
    void discardOpenEditor();

private:
    mutable QPointer<QWidget> m_openEditor;
};

} // namespace quenzo
