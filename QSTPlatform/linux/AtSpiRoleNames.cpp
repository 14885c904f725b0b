#include "QSTPlatform/linux/AtSpiRoleNames.h"

#include "QSTPlatform/linux/AtSpiProtocol.h"

namespace qst::atspi {

QString roleName(quint32 role)
{
    const char* name = "AXGroup";
    switch (role) {
    case roleApplication:
        name = "AXApplication";
        break;
    case roleFrame:
    case roleWindow:
    case roleDialog:
    case roleAlert:
    case roleFileChooser:
    case roleColorChooser:
    case roleFontChooser:
        name = "AXWindow";
        break;
    case roleLabel:
    case roleStatic:
    case roleCaption:
    case roleAcceleratorLabel:
        name = "AXStaticText";
        break;
    case rolePasswordText:
    case roleText:
    case roleEntry:
    case roleEditbar:
        name = "AXTextField";
        break;
    case roleTerminal:
    case roleDocumentText:
        name = "AXTextArea";
        break;
    case rolePushButton:
        name = "AXButton";
        break;
    case roleCheckBox:
    case roleToggleButton:
        name = "AXCheckBox";
        break;
    case roleRadioButton:
    case rolePageTab:
        name = "AXRadioButton";
        break;
    case rolePageTabList:
        name = "AXTabGroup";
        break;
    case roleComboBox:
        name = "AXComboBox";
        break;
    case roleSpinButton:
        name = "AXIncrementor";
        break;
    case roleSlider:
    case roleDial:
        name = "AXSlider";
        break;
    case roleScrollBar:
        name = "AXScrollBar";
        break;
    case roleSeparator:
        name = "AXSplitter";
        break;
    case roleSplitPane:
        name = "AXSplitGroup";
        break;
    case roleProgressBar:
        name = "AXProgressIndicator";
        break;
    case roleAnimation:
        name = "AXBusyIndicator";
        break;
    case roleLevelBar:
    case roleRating:
        name = "AXLevelIndicator";
        break;
    case roleMenuBar:
        name = "AXMenuBar";
        break;
    case roleMenu:
    case rolePopupMenu:
        name = "AXMenu";
        break;
    case roleMenuItem:
    case roleCheckMenuItem:
    case roleRadioMenuItem:
    case roleTearoffMenuItem:
        name = "AXMenuItem";
        break;
    case roleToolBar:
        name = "AXToolbar";
        break;
    case roleList:
    case roleListBox:
        name = "AXList";
        break;
    case roleTable:
    case roleTreeTable:
        name = "AXTable";
        break;
    case roleTree:
        name = "AXOutline";
        break;
    case roleListItem:
    case roleTableRow:
    case roleTreeItem:
        name = "AXRow";
        break;
    case roleTableCell:
        name = "AXCell";
        break;
    case roleScrollPane:
    case roleViewport:
        name = "AXScrollArea";
        break;
    case roleImage:
    case roleIcon:
        name = "AXImage";
        break;
    case roleLink:
        name = "AXLink";
        break;
    case roleHeading:
        name = "AXHeading";
        break;
    case roleDocumentWeb:
    case roleDocumentFrame:
        name = "AXWebArea";
        break;
    case roleToolTip:
        name = "AXHelpTag";
        break;
    case roleInvalid:
    case roleUnknown:
        name = "AXUnknown";
        break;
    default:
        break;
    }
    return QString::fromLatin1(name);
}

bool isPageRole(quint32 role)
{
    return role == roleDocumentWeb || role == roleDocumentFrame;
}

bool isFrameRole(quint32 role)
{
    return role == roleInternalFrame;
}

} // namespace qst::atspi
