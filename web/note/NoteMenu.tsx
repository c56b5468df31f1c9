import { NoteIcon } from './NoteIcon';
import type { ComponentChildren } from 'preact';
import {
  ColorPickerPanel,
  ContextMenu,
  FontColorPanel,
  MenuDivider,
  MenuEntry,
  FontFamilyPanel,
  FontSizePanel,
  type MenuPosition,
} from '../shared/ContextMenuShared';
import { FONT_FAMILIES } from '../shared/constants';
import { useTranslation } from '../shared/i18n';
import type { NoteRecord } from '../shared/types';

export type PickerKind = 'bgColor' | 'fontSize' | 'fontColor' | 'fontFamily';

export interface OpenPicker extends MenuPosition {
  kind: PickerKind;
}

export interface NoteMenuActions {
  toggleLock(): void;
  togglePin(): void;
  switchMode(): void;
  openPicker(kind: PickerKind): void;
  copyText(): void;
  cloneNote(): void;
  exportText(): void;
  requestDelete(): void;
  setBgColor(color: string): void;
  setFontSize(size: number): void;
  setFontColor(color: string): void;
  setFontFamily(family: string): void;
}

interface NoteMenuProps {
  note: NoteRecord;
  menu: MenuPosition | null;
  picker: OpenPicker | null;
  deleteArmed: boolean;
  actions: NoteMenuActions;
}

const ICON = 14;

function Entry({ icon, onClick, style, children }: {
  icon?: ComponentChildren;
  onClick: () => void;
  style?: Record<string, string>;
  children: ComponentChildren;
}) {
  return (
    <MenuEntry style={{ gap: '6px', ...style }} onClick={onClick}>
      {icon}
      {children}
    </MenuEntry>
  );
}

/** The note's context menu and whichever picker it opened. */
export function NoteMenu({ note, menu, picker, deleteArmed, actions }: NoteMenuProps) {
  const { t } = useTranslation();
  const locked = note.is_locked !== 0;
  const pinned = note.is_top !== 0;
  const todo = note.mode === 'todo';
  return (
    <>
      {menu && (
        <ContextMenu x={menu.x} y={menu.y} className="context-menu">
          <Entry icon={locked ? <NoteIcon name="lock-open" size={ICON} /> : <NoteIcon name="lock" size={ICON} />} onClick={actions.toggleLock}>
            {locked ? t('ctx.unlockPosition') : t('ctx.lockPosition')}
          </Entry>
          <Entry icon={pinned ? <NoteIcon name="pin-off" size={ICON} /> : <NoteIcon name="pin" size={ICON} />} onClick={actions.togglePin}>
            {pinned ? t('ctx.unpin') : t('ctx.pin')}
          </Entry>
          <MenuDivider />
          <Entry icon={todo ? <NoteIcon name="file-text" size={ICON} /> : <NoteIcon name="square-check-big" size={ICON} />} onClick={actions.switchMode}>
            {todo ? t('ctx.switchToText') : t('ctx.switchToTodo')}
          </Entry>
          <MenuDivider />
          <Entry icon={<NoteIcon name="palette" size={ICON} />} onClick={() => actions.openPicker('bgColor')}>
            {t('ctx.bgColor')}
          </Entry>
          <Entry icon={<NoteIcon name="type" size={ICON} />} onClick={() => actions.openPicker('fontSize')}>
            {`${t('ctx.fontSize')}：${note.font_size}px`}
          </Entry>
          <Entry icon={<NoteIcon name="pen-tool" size={ICON} />} onClick={() => actions.openPicker('fontColor')}>
            {t('ctx.fontColor')}
          </Entry>
          <Entry icon={<NoteIcon name="type" size={ICON} />} onClick={() => actions.openPicker('fontFamily')}>
            {t('ctx.fontFamily')}
          </Entry>
          <MenuDivider />
          <Entry icon={<NoteIcon name="copy" size={ICON} />} onClick={actions.copyText}>
            {t('ctx.copyText')}
          </Entry>
          <Entry icon={<NoteIcon name="file-symlink" size={ICON} />} onClick={actions.cloneNote}>
            {t('ctx.cloneNote')}
          </Entry>
          <Entry icon={<NoteIcon name="file-output" size={ICON} />} onClick={actions.exportText}>
            {t('ctx.exportText')}
          </Entry>
          <MenuDivider />
          <Entry
            icon={deleteArmed ? undefined : <NoteIcon name="trash" size={ICON} />}
            style={{ color: '#dc2626' }}
            onClick={actions.requestDelete}
          >
            {deleteArmed ? t('ctx.confirmDelete') : t('ctx.deleteNote')}
          </Entry>
        </ContextMenu>
      )}
      {picker?.kind === 'bgColor' && (
        <ColorPickerPanel
          x={picker.x}
          y={picker.y}
          className="color-picker-panel"
          currentColor={note.bg_color}
          onSelect={actions.setBgColor}
        />
      )}
      {picker?.kind === 'fontSize' && (
        <FontSizePanel x={picker.x} y={picker.y} currentSize={note.font_size} onSelect={actions.setFontSize} />
      )}
      {picker?.kind === 'fontColor' && (
        <FontColorPanel x={picker.x} y={picker.y} currentColor={note.font_color} onSelect={actions.setFontColor} />
      )}
      {picker?.kind === 'fontFamily' && (
        <FontFamilyPanel
          x={picker.x}
          y={picker.y}
          currentFamily={note.font_family || FONT_FAMILIES[0].family}
          onSelect={actions.setFontFamily}
        />
      )}
    </>
  );
}
