#pragma once

class QQmlEngine;

namespace qst {

// Makes the toolkit importable in the QML that `engine` loads, as `import QSTToolKit`: the
// TKColor, TKFont and TKImage singletons; the controls TKRoundedButton, TKToggleStyle,
// TKCheckboxToggleStyle, BorderedTextField, RuleRow, OptionRow, CustomTabBar,
// MacOSProgressSpinner, TKWindowHeader, TKNavigationHeader, TKBanner and ErrorAlert; and the C++
// types behind them (TKBannerPresenter, ErrorAlertPresenter, WindowHeaderActions,
// BorderedTextFieldBorder, CustomTabBarModel). Main thread only; safe to call for every engine.
void installToolKit(QQmlEngine& engine);

} // namespace qst
