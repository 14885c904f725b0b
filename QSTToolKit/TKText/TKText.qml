import QtQuick

// The application's text: what it shows, a screen reader reads, as static text named by the text
// itself, and never as something that takes the focus (AccessibleQuickItems). Every text shown on a
// page is one, but a caption inside a control that is already named by it (a button's, a tab's):
// that stays a plain Text, not read twice. A text may be read as a heading (Accessible.role) or
// say more (Accessible.description) where it is used.
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
