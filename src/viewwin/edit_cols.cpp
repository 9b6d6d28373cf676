// KSForm::EditCols: the view editor on a view window. The window's own view goes into the dialog
// and, after O&K, back into the window, which refills from it.
#include "editor/vw_custom.h"
#include "viewwin/ks_form.h"

namespace qorda {

void KSForm::EditCols() {
    ViewState& view = fill_.state();
    if (!mayEditView(ui_, view.kind == ViewKind::IniMatrix, view.kind == ViewKind::RegisteredControls))
        return;
    // The registered-controls fill has already parsed the definition of the class keys.
    if (view.kind == ViewKind::RegisteredControls) view.kind = ViewKind::Definition;

    VwCustom dialog(ui_, context_.computers(), view.computer);
    GetCurWidths();  // widths the user dragged show in the dialog
    if (!dialog.open(view.caption, fill_.head(), fill_.columns(), fill_.twipsX())) return;
    dialog.activate();
    ui_.showModal(dialog);
    if (dialog.Result() != 1) return;

    dialog.apply(fill_.head(), fill_.columns(), fill_.twipsX());
    if (view.customViewFile.empty()) view.customViewFile = "Untitled";
    fillflex();
    view.caption = editedCaption(view.caption);
}

}  // namespace qorda
