import {
  Copy,
  FileOutput,
  FileSymlink,
  FileText,
  Lock,
  LockOpen,
  Palette,
  PenTool,
  Pin,
  PinOff,
  SquareCheckBig,
  Trash2,
  Type,
} from 'lucide-preact';
import type { ComponentChildren } from 'preact';
import {
  ColorPickerPanel,
  ContextMenu,
  FontColorPanel,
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
    <div class="context-menu-item" style={{ gap: '6px', ...style }} onClick={onClick}>
      {icon}
      {children}
    </div>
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
          <Entry icon={locked ? <LockOpen size={ICON} /> : <Lock size={ICON} />} onClick={actions.toggleLock}>
            {locked ? t('ctx.unlockPosition') : t('ctx.lockPosition')}
          </Entry>
          <Entry icon={pinned ? <PinOff size={ICON} /> : <Pin size={ICON} />} onClick={actions.togglePin}>
            {pinned ? t('ctx.unpin') : t('ctx.pin')}
          </Entry>
          <div class="context-menu-divider" />
          <Entry icon={todo ? <FileText size={ICON} /> : <SquareCheckBig size={ICON} />} onClick={actions.switchMode}>
            {todo ? t('ctx.switchToText') : t('ctx.switchToTodo')}
          </Entry>
          <div class="context-menu-divider" />
          <Entry icon={<Palette size={ICON} />} onClick={() => actions.openPicker('bgColor')}>
            {t('ctx.bgColor')}
          </Entry>
          <Entry icon={<Type size={ICON} />} onClick={() => actions.openPicker('fontSize')}>
            {`${t('ctx.fontSize')}：${note.font_size}px`}
          </Entry>
          <Entry icon={<PenTool size={ICON} />} onClick={() => actions.openPicker('fontColor')}>
            {t('ctx.fontColor')}
          </Entry>
          <Entry icon={<Type size={ICON} />} onClick={() => actions.openPicker('fontFamily')}>
            {t('ctx.fontFamily')}
          </Entry>
          <div class="context-menu-divider" />
          <Entry icon={<Copy size={ICON} />} onClick={actions.copyText}>
            {t('ctx.copyText')}
          </Entry>
          <Entry icon={<FileSymlink size={ICON} />} onClick={actions.cloneNote}>
            {t('ctx.cloneNote')}
          </Entry>
          <Entry icon={<FileOutput size={ICON} />} onClick={actions.exportText}>
            {t('ctx.exportText')}
          </Entry>
          <div class="context-menu-divider" />
          <Entry
            icon={deleteArmed ? undefined : <Trash2 size={ICON} />}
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
