/*
 * Remembers the editor the view has open, so that the pane can end an edit from outside the view,
 * with or without keeping the text. Creating an editor records it and destroying it forgets it;
 * both overrides are const, so the pointer is mutable.
 */
#include "directory/DirectoryCellDelegate.h"

#include "directory/DirectoryTableModel.h"

namespace quenzo {

QWidget* DirectoryCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) {
        const bool name = index.column() == DirectoryTableModel::NameColumn;
        editor->setObjectName(name ? QStringLiteral("nameField") : QStringLiteral("phoneNoField"));
        editor->setAccessibleName(name ? tr("Name") : tr("Phone Number"));
        m_openEditor = editor;
    }
    return editor;
}

void DirectoryCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Another editor may have been recorded by now, and that one must stay known.
    if (editor == m_openEditor) {
        m_openEditor.clear();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void DirectoryCellDelegate::commitOpenEditor() {
    if (QWidget* editor = m_openEditor.data()) {
        // Forgotten before the signals go out, as their handlers may destroy the editor. The
        // commit comes before the close because the view takes the text from the editor widget.
        m_openEditor.clear();
        emit commitData(editor);
        emit closeEditor(editor, NoHint);
    }
}

void DirectoryCellDelegate::discardOpenEditor() {
    if (QWidget* editor = m_openEditor.data()) {
        m_openEditor.clear();
        // Losing focus as it closes would otherwise hand its text to the model after all.
        editor->removeEventFilter(this);
        emit closeEditor(editor, NoHint);
    }
}

} // namespace quenzo
