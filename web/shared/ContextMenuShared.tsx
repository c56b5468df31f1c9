// The menu container, the four pickers and the helpers both pages use to
// open menus at the pointer.
export { ContextMenu, MenuDivider, MenuEntry, type ContextMenuProps } from './ContextMenu';
export { ColorPickerPanel, type ColorPickerPanelProps } from './ColorPickerPanel';
export { FontSizePanel, type FontSizePanelProps } from './FontSizePanel';
export { FontColorPanel, type FontColorPanelProps } from './FontColorPanel';
export { FontFamilyPanel, type FontFamilyPanelProps } from './FontFamilyPanel';
export { clampMenuPosition, type MenuPosition } from './menuPosition';
export { hexToRgba } from './color';
