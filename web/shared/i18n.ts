// Interface texts in three languages, looked up by dotted key with a fallback
// to Simplified Chinese and then to the key itself.
import { useSettingsStore } from './settingsStore';

type Dictionary = Readonly<Record<string, string>>;

export interface LanguageEntry {
  value: string;
  label: string;
}

export const LANGUAGES: readonly LanguageEntry[] = [
  { value: 'zh-CN', label: '简体中文' },
  { value: 'zh-TW', label: '繁體中文' },
  { value: 'en', label: 'English' },
  { value: 'ja', label: '日本語' },
  { value: 'ru', label: 'Русский' },
  { value: 'fr', label: 'Français' },
  { value: 'ar', label: 'العربية' },
  { value: 'ko', label: '한국어' },
  { value: 'de', label: 'Deutsch' },
  { value: 'es', label: 'Español' },
  { value: 'pt', label: 'Português' },
];

/**
 * A language's texts are made the first time a page looks one up. A page
 * shows one language, with Simplified Chinese behind it, and making all
 * three at start costs every note window memory it never uses.
 */
function builtOnFirstUse(build: () => Dictionary): () => Dictionary {
  let built: Dictionary | undefined;
  return () => (built ??= build());
}

const zhCN = builtOnFirstUse(() => ({
  'tab.notes': '便签',
  'tab.settings': '设置',
  'tab.trash': '回收站',
  'tab.about': '关于',

  'stats.total': '{count} 条',
  'stats.pinned': '{count} 置顶',

  'search.notes': '搜索便签…',
  'search.trash': '搜索回收站…',
  'search.clear': '清除搜索',

  'sort.updateTime': '最后修改',
  'sort.createTime': '创建时间',
  'sort.content': '内容',
  'sort.desc': '降序',
  'sort.asc': '升序',

  'action.new': '新建',
  'action.newNote': '新建便签',

  'settings.title': '设置',
  'settings.subtitle': '按你的习惯调整便签',
  'settings.appearance': '外观',
  'settings.appearanceDesc': '选择浅色、深色或跟随系统',
  'settings.darkMode': '深色模式',
  'settings.lightMode': '浅色模式',
  'settings.darkModeSystem': '深色模式（跟随系统）',
  'settings.lightModeSystem': '浅色模式（跟随系统）',
  'settings.followSystem': '跟随系统',
  'settings.opacity': '便签透明度',
  'settings.opacityDesc': '调整便签窗口背景的透明度',
  'settings.opaque': '不透明',
  'settings.trashCleanup': '回收站自动清理',
  'settings.trashCleanupDesc': '回收站中的便签超过设定天数后将被永久删除',
  'settings.day': '天',
  'settings.day_plural': '天',
  'settings.on': '开',
  'settings.off': '关',
  'settings.placeholder': '空白便签提示语',
  'settings.placeholderDesc': '空白便签中显示的提示文字，最多 20 个字',
  'settings.defaultPlaceholder': '写点什么…',
  'settings.backup': '数据备份',
  'settings.backupDesc': '将全部便签（含回收站）导出为 JSON 文件',
  'settings.exportBackup': '导出备份',
  'settings.restore': '数据恢复',
  'settings.restoreDesc': '从备份文件恢复：覆盖恢复会替换现有的全部便签，合并导入则保留现有便签',
  'settings.overwriteRestore': '覆盖恢复',
  'settings.mergeImport': '合并导入',
  'settings.reset': '恢复默认设置',
  'settings.resetConfirm': '确定要恢复所有设置为默认值吗？',
  'settings.language': '界面语言',
  'settings.languageDesc': '选择界面显示的语言',
  'settings.languageZh': '简体中文',
  'settings.languageEn': 'English',
  'settings.celebration': '完成庆祝',
  'settings.celebrationDesc': 'Todo 全部完成时显示彩条飘落',
  'settings.celebrationOn': '已开启',
  'settings.celebrationOff': '已关闭',
  'settings.autostart': '开机自启动',
  'settings.autostartDesc': '登录系统时自动启动瓦鲁便签',
  'settings.autostartOn': '已开启',
  'settings.autostartOff': '已关闭',
  'settings.minimizeToTray': '关闭时最小化到托盘',
  'settings.minimizeToTrayDesc': '关闭便签窗口时只隐藏窗口，下次启动时重新打开',
  'settings.wordCount': '字数统计',
  'settings.wordCountDesc': '在便签底部显示字数',
  'settings.showPanelOnStart': '启动时显示面板',
  'settings.showPanelOnStartDesc': '开机自启动时也显示管理面板',
  'settings.desktopShortcut': '桌面快捷方式',
  'settings.desktopShortcutDesc': '在桌面创建程序快捷方式',
  'settings.createShortcut': '创建快捷方式',
  'settings.creating': '创建中…',
  'settings.shortcutCreated': '桌面快捷方式已创建成功！',
  'settings.shortcutFailed': '创建快捷方式失败',

  'tray.panel': '打开管理面板',
  'tray.newNote': '新建便签',
  'tray.quit': '退出',
  'tray.tooltip': '瓦鲁便签',

  'about.appName': '瓦鲁便签',
  'about.tagline': '纯离线 · 零上传 · 免费使用',
  'about.motto': '随手记下，轻松不忘',
  'about.checkUpdate': '检查更新',
  'about.checkUpdatePlaceholder': '检查更新功能开发中…',
  'about.copyright': '© 瓦鲁便签 版权所有',

  'note.title': '便签',
  'note.loading': '加载中…',
  'note.newNote': '新建便签',
  'note.locked': '已锁定（点击解锁）',
  'note.unlocked': '未锁定（点击锁定）',
  'note.unpin': '取消置顶',
  'note.pin': '置顶',
  'note.close': '关闭窗口 (Esc)',

  'ctx.unlockPosition': '解锁位置',
  'ctx.lockPosition': '锁定位置',
  'ctx.unpin': '取消置顶',
  'ctx.pin': '置顶便签',
  'ctx.switchToText': '切换为文本模式',
  'ctx.switchToTodo': '切换为Todo模式',
  'ctx.bgColor': '背景颜色',
  'ctx.fontSize': '字号',
  'ctx.fontColor': '字色',
  'ctx.fontFamily': '字体',
  'ctx.copyText': '复制文字',
  'ctx.cloneNote': '克隆便签',
  'ctx.exportText': '导出为文本',
  'ctx.deleteNote': '删除便签',
  'ctx.confirmDelete': '再点一次确认删除',

  'save.saving': '正在保存…',
  'save.saved': '已保存',
  'save.failed': '未保存',
  'save.failedHint': '保存失败：{cause}。文字保留在窗口中，正在自动重试…',

  'dbError.readOnly': '数据库文件是只读的',
  'dbError.locked': '数据库被其他程序占用',
  'dbError.full': '磁盘空间已满',
  'dbError.notDatabase': '文件已损坏或不是便签数据库',
  'dbError.cannotOpen': '无法打开数据库文件',
  'dbError.io': '读写磁盘出错',

  'list.selected': '已选 {count} 项',
  'list.pin': '置顶',
  'list.unpin': '取消置顶',
  'list.color': '颜色',
  'list.delete': '删除',
  'list.cancelSelect': '取消选择',
  'list.selectAll': '全选',
  'list.loading': '加载中…',
  'list.noMatch': '没有匹配的便签',
  'list.empty': '还没有便签',
  'list.noMatchHint': '没有找到包含 "{query}" 的便签，试试其他关键词？',
  'list.emptyHint': '点击右上角的「新建」按钮，创建你的第一个便签吧',
  'list.createNote': '创建便签',
  'list.dbUnusable': '无法使用便签数据库',
  'list.dbUnusableHint': '文件：{file}\n原因：{cause}。文件未做任何改动。',
  'list.pinned': '已置顶',
  'list.todo': 'Todo',
  'list.deleteConfirm': '确定删除此便签？\n删除的便签将进入回收站，可随时恢复。',
  'list.changeColor': '更改颜色',
  'list.batchDeleteConfirm': '确定删除 {count} 个便签？\n删除的便签将进入回收站，可随时恢复。',

  'trash.empty': '回收站是空的',
  'trash.emptyHint': '删除的便签会暂时保存在这里',
  'trash.noMatch': '回收站中没有匹配的便签',
  'trash.restore': '恢复',
  'trash.permanentDelete': '永久删除',
  'trash.batchRestoreConfirm': '确定恢复选中的 {count} 条便签？\n恢复后将回到主列表。',
  'trash.batchDeleteConfirm': '确定永久删除选中的 {count} 条便签？\n此操作不可恢复，数据将永久丢失！',
  'trash.deletingSoon': '即将永久删除',
  'trash.deleteIn1Day': '1天后永久删除',
  'trash.deleteInDays': '{days}天后永久删除',
  'trash.deletedAt': '删除于',
  'trash.restoreConfirm': '确定恢复此便签？\n恢复后将回到主列表。',
  'trash.permDeleteConfirm': '确定永久删除这条便签？\n此操作不可恢复，数据将永久丢失！',
  'trash.emptyTrash': '清空回收站',
  'trash.emptyTrashConfirm': '确定清空回收站？\n共 {count} 条便签将被永久删除，此操作不可恢复！',

  'wordCount.chars': '{count} 字符',
  'wordCount.words': '{count} 词',
  'wordCount.items': '{count} 项',

  'todo.allDone': '全部完成！',
  'todo.markUndone': '标记未完成',
  'todo.markDone': '标记完成',
  'todo.removeItem': '删除此项',
  'todo.add': '添加',
  'todo.addPlaceholder': '添加待办事项…',
  'todo.mode': 'Todo模式',

  'alert.restoreSuccess': '成功恢复 {count} 条便签',
  'alert.restoreFail': '恢复失败，请检查文件格式',
  'alert.mergeSuccess': '成功合并导入 {count} 条便签',
  'alert.importFail': '导入失败，请检查文件格式',
  'alert.saveFailed': '便签保存失败：{cause}。\n文字保留在便签窗口中，将自动重试保存。',
  'alert.dbUnusable': '无法使用便签数据库 {file}：{cause}。\n文件未做任何改动。',

  'color.yellow': '经典黄',
  'color.pink': '粉红',
  'color.green': '浅绿',
  'color.blue': '天蓝',
  'color.orange': '橙色',
  'color.purple': '浅紫',
  'color.white': '白色',
  'color.gray': '灰色',

  'fontColor.black': '黑色',
  'fontColor.dark': '深灰',
  'fontColor.red': '红色',
  'fontColor.blue': '蓝色',
  'fontColor.green': '绿色',
  'fontColor.purple': '紫色',

  'fontFamily.system': '系统默认',
  'fontFamily.song': '宋体',
  'fontFamily.hei': '黑体',
  'fontFamily.kai': '楷体',
  'fontFamily.fang': '仿宋',
  'fontFamily.mono': '等宽',

  'dialog.ok': '确定',
  'dialog.cancel': '取消',
}));

// Without the desktop-shortcut texts (they show in Simplified Chinese) and
// with a name for every language of the select.
const zhTW = builtOnFirstUse(() => ({
  'tab.notes': '便簽',
  'tab.settings': '設定',
  'tab.trash': '垃圾桶',
  'tab.about': '關於',

  'stats.total': '{count} 則',
  'stats.pinned': '{count} 置頂',

  'search.notes': '搜尋便簽…',
  'search.trash': '搜尋垃圾桶…',
  'search.clear': '清除搜尋',

  'sort.updateTime': '最後修改',
  'sort.createTime': '建立時間',
  'sort.content': '內容',
  'sort.desc': '降序',
  'sort.asc': '升序',

  'action.new': '新增',
  'action.newNote': '新增便簽',

  'settings.title': '設定',
  'settings.subtitle': '依你的習慣調整便簽',
  'settings.appearance': '外觀',
  'settings.appearanceDesc': '選擇淺色、深色或跟隨系統',
  'settings.darkMode': '深色模式',
  'settings.lightMode': '淺色模式',
  'settings.darkModeSystem': '深色模式（跟隨系統）',
  'settings.lightModeSystem': '淺色模式（跟隨系統）',
  'settings.followSystem': '跟隨系統',
  'settings.opacity': '便簽透明度',
  'settings.opacityDesc': '調整便簽視窗背景的透明度',
  'settings.opaque': '不透明',
  'settings.trashCleanup': '垃圾桶自動清理',
  'settings.trashCleanupDesc': '垃圾桶中的便簽超過設定天數後將被永久刪除',
  'settings.day': '天',
  'settings.day_plural': '天',
  'settings.on': '開',
  'settings.off': '關',
  'settings.placeholder': '空白便簽提示語',
  'settings.placeholderDesc': '空白便簽中顯示的提示文字，最多 20 個字',
  'settings.defaultPlaceholder': '寫點什麼…',
  'settings.backup': '資料備份',
  'settings.backupDesc': '將全部便簽（含垃圾桶）匯出為 JSON 檔案',
  'settings.exportBackup': '匯出備份',
  'settings.restore': '資料恢復',
  'settings.restoreDesc': '從備份檔案恢復：覆蓋恢復會取代現有的全部便簽，合併匯入則保留現有便簽',
  'settings.overwriteRestore': '覆蓋恢復',
  'settings.mergeImport': '合併匯入',
  'settings.reset': '恢復預設設定',
  'settings.resetConfirm': '確定要恢復所有設定為預設值嗎？',
  'settings.language': '介面語言',
  'settings.languageDesc': '選擇介面顯示的語言',
  'settings.languageZh': '简体中文',
  'settings.languageZhTW': '繁體中文',
  'settings.languageEn': 'English',
  'settings.languageJa': '日本語',
  'settings.languageRu': 'Русский',
  'settings.languageFr': 'Français',
  'settings.languageAr': 'العربية',
  'settings.languageKo': '한국어',
  'settings.languageDe': 'Deutsch',
  'settings.languageEs': 'Español',
  'settings.languagePt': 'Português',
  'settings.celebration': '完成慶祝',
  'settings.celebrationDesc': '待辦全部完成時顯示彩條飄落',
  'settings.celebrationOn': '已開啟',
  'settings.celebrationOff': '已關閉',
  'settings.autostart': '開機自動啟動',
  'settings.autostartDesc': '登入系統時自動啟動瓦鲁便簽',
  'settings.autostartOn': '已開啟',
  'settings.autostartOff': '已關閉',
  'settings.minimizeToTray': '關閉時最小化到系統匣',
  'settings.minimizeToTrayDesc': '關閉便簽視窗時只隱藏視窗，下次啟動時重新開啟',
  'settings.wordCount': '字數統計',
  'settings.wordCountDesc': '在便簽底部顯示字數',
  'settings.showPanelOnStart': '啟動時顯示面板',
  'settings.showPanelOnStartDesc': '開機自動啟動時也顯示管理面板',

  'tray.panel': '開啟管理面板',
  'tray.newNote': '新增便簽',
  'tray.quit': '退出',
  'tray.tooltip': '瓦鲁便簽',

  'about.appName': '瓦鲁便簽',
  'about.tagline': '純離線 · 零上傳 · 免費使用',
  'about.motto': '隨手記下，輕鬆不忘',
  'about.checkUpdate': '檢查更新',
  'about.checkUpdatePlaceholder': '檢查更新功能開發中…',
  'about.copyright': '© 瓦鲁便簽 版權所有',

  'note.title': '便簽',
  'note.loading': '載入中…',
  'note.newNote': '新增便簽',
  'note.locked': '已鎖定（點擊解鎖）',
  'note.unlocked': '未鎖定（點擊鎖定）',
  'note.unpin': '取消置頂',
  'note.pin': '置頂',
  'note.close': '關閉視窗 (Esc)',

  'ctx.unlockPosition': '解鎖位置',
  'ctx.lockPosition': '鎖定位置',
  'ctx.unpin': '取消置頂',
  'ctx.pin': '置頂便簽',
  'ctx.switchToText': '切換為文字模式',
  'ctx.switchToTodo': '切換為待辦模式',
  'ctx.bgColor': '背景顏色',
  'ctx.fontSize': '字號',
  'ctx.fontColor': '字色',
  'ctx.fontFamily': '字體',
  'ctx.copyText': '複製文字',
  'ctx.cloneNote': '複製便簽',
  'ctx.exportText': '匯出為文字檔',
  'ctx.deleteNote': '刪除便簽',
  'ctx.confirmDelete': '再點一次確認刪除',

  'save.saving': '正在儲存…',
  'save.saved': '已儲存',
  'save.failed': '未儲存',
  'save.failedHint': '儲存失敗：{cause}。文字保留在視窗中，正在自動重試…',

  'dbError.readOnly': '資料庫檔案是唯讀的',
  'dbError.locked': '資料庫被其他程式佔用',
  'dbError.full': '磁碟空間已滿',
  'dbError.notDatabase': '檔案已損壞或不是便簽資料庫',
  'dbError.cannotOpen': '無法開啟資料庫檔案',
  'dbError.io': '讀寫磁碟出錯',

  'list.selected': '已選 {count} 項',
  'list.pin': '置頂',
  'list.unpin': '取消置頂',
  'list.color': '顏色',
  'list.delete': '刪除',
  'list.cancelSelect': '取消選擇',
  'list.selectAll': '全選',
  'list.loading': '載入中…',
  'list.noMatch': '沒有符合的便簽',
  'list.empty': '還沒有便簽',
  'list.noMatchHint': '沒有找到包含「{query}」的便簽，試試其他關鍵詞？',
  'list.emptyHint': '點擊右上角的「新增」按鈕，建立你的第一個便簽吧',
  'list.createNote': '建立便簽',
  'list.dbUnusable': '無法使用便簽資料庫',
  'list.dbUnusableHint': '檔案：{file}\n原因：{cause}。檔案未做任何變更。',
  'list.pinned': '已置頂',
  'list.todo': '待辦',
  'list.deleteConfirm': '確定刪除此便簽？\n刪除的便簽將進入垃圾桶，可隨時恢復。',
  'list.changeColor': '更改顏色',
  'list.batchDeleteConfirm': '確定刪除 {count} 個便簽？\n刪除的便簽將進入垃圾桶，可隨時恢復。',

  'trash.empty': '垃圾桶是空的',
  'trash.emptyHint': '刪除的便簽會暫時保存在這裡',
  'trash.noMatch': '垃圾桶中沒有符合的便簽',
  'trash.restore': '恢復',
  'trash.permanentDelete': '永久刪除',
  'trash.batchRestoreConfirm': '確定恢復選中的 {count} 條便簽？\n恢復後將回到主列表。',
  'trash.batchDeleteConfirm': '確定永久刪除選中的 {count} 條便簽？\n此操作無法恢復，資料將永久丟失！',
  'trash.deletingSoon': '即將永久刪除',
  'trash.deleteIn1Day': '1天後永久刪除',
  'trash.deleteInDays': '{days}天後永久刪除',
  'trash.deletedAt': '刪除於',
  'trash.restoreConfirm': '確定恢復此便簽？\n恢復後將回到主列表。',
  'trash.permDeleteConfirm': '確定永久刪除這條便簽？\n此操作無法恢復，資料將永久丟失！',
  'trash.emptyTrash': '清空回收站',
  'trash.emptyTrashConfirm': '確定清空回收站？\n共 {count} 條便簽將被永久刪除，此操作無法恢復！',

  'wordCount.chars': '{count} 字元',
  'wordCount.words': '{count} 詞',
  'wordCount.items': '{count} 項',

  'todo.allDone': '全部完成！',
  'todo.markUndone': '標記未完成',
  'todo.markDone': '標記完成',
  'todo.removeItem': '刪除此項',
  'todo.add': '新增',
  'todo.addPlaceholder': '新增待辦事項…',
  'todo.mode': '待辦模式',

  'alert.restoreSuccess': '成功恢復 {count} 條便簽',
  'alert.restoreFail': '恢復失敗，請檢查檔案格式',
  'alert.mergeSuccess': '成功合併匯入 {count} 條便簽',
  'alert.importFail': '匯入失敗，請檢查檔案格式',
  'alert.saveFailed': '便簽儲存失敗：{cause}。\n文字保留在便簽視窗中，將自動重試儲存。',
  'alert.dbUnusable': '無法使用便簽資料庫 {file}：{cause}。\n檔案未做任何變更。',

  'color.yellow': '經典黃',
  'color.pink': '粉紅',
  'color.green': '淺綠',
  'color.blue': '天藍',
  'color.orange': '橙色',
  'color.purple': '淺紫',
  'color.white': '白色',
  'color.gray': '灰色',

  'fontColor.black': '黑色',
  'fontColor.dark': '深灰',
  'fontColor.red': '紅色',
  'fontColor.blue': '藍色',
  'fontColor.green': '綠色',
  'fontColor.purple': '紫色',

  'fontFamily.system': '系統預設',
  'fontFamily.song': '宋體',
  'fontFamily.hei': '黑體',
  'fontFamily.kai': '楷體',
  'fontFamily.fang': '仿宋',
  'fontFamily.mono': '等寬',

  'dialog.ok': '確定',
  'dialog.cancel': '取消',
}));

const en = builtOnFirstUse(() => ({
  'tab.notes': 'Notes',
  'tab.settings': 'Settings',
  'tab.trash': 'Trash',
  'tab.about': 'About',

  'stats.total': '{count} note(s)',
  'stats.pinned': '{count} pinned',

  'search.notes': 'Search notes…',
  'search.trash': 'Search trash…',
  'search.clear': 'Clear Search',

  'sort.updateTime': 'Last Modified',
  'sort.createTime': 'Date Created',
  'sort.content': 'Content',
  'sort.desc': 'Descending',
  'sort.asc': 'Ascending',

  'action.new': 'New',
  'action.newNote': 'New Note',

  'settings.title': 'Settings',
  'settings.subtitle': 'Make the notes work your way',
  'settings.appearance': 'Appearance',
  'settings.appearanceDesc': 'Choose light, dark or follow the system',
  'settings.darkMode': 'Dark Mode',
  'settings.lightMode': 'Light Mode',
  'settings.darkModeSystem': 'Dark Mode (System)',
  'settings.lightModeSystem': 'Light Mode (System)',
  'settings.followSystem': 'Follow System',
  'settings.opacity': 'Note Opacity',
  'settings.opacityDesc': 'Adjust the background opacity of note windows',
  'settings.opaque': 'Opaque',
  'settings.trashCleanup': 'Trash Cleanup',
  'settings.trashCleanupDesc': 'Notes in the trash are permanently deleted after this many days',
  'settings.day': 'day',
  'settings.day_plural': 'days',
  'settings.on': 'On',
  'settings.off': 'Off',
  'settings.placeholder': 'Placeholder Text',
  'settings.placeholderDesc': 'Hint shown in an empty note, up to 20 characters',
  'settings.defaultPlaceholder': 'Write something…',
  'settings.backup': 'Backup',
  'settings.backupDesc': 'Export all notes, trash included, to a JSON file',
  'settings.exportBackup': 'Export Backup',
  'settings.restore': 'Restore',
  'settings.restoreDesc': 'Restore from a backup file: overwrite replaces all current notes, merge keeps them',
  'settings.overwriteRestore': 'Overwrite Restore',
  'settings.mergeImport': 'Merge Import',
  'settings.reset': 'Reset Settings',
  'settings.resetConfirm': 'Are you sure you want to reset all settings to defaults?',
  'settings.language': 'Language',
  'settings.languageDesc': 'Choose the interface language',
  'settings.languageZh': '简体中文',
  'settings.languageEn': 'English',
  'settings.celebration': 'Completion Celebration',
  'settings.celebrationDesc': 'Show confetti when all todos are done',
  'settings.celebrationOn': 'On',
  'settings.celebrationOff': 'Off',
  'settings.autostart': 'Launch at Startup',
  'settings.autostartDesc': 'Start Varu Notes when you sign in',
  'settings.autostartOn': 'On',
  'settings.autostartOff': 'Off',
  'settings.minimizeToTray': 'Minimize to Tray',
  'settings.minimizeToTrayDesc': 'Closing a note window only hides it, and it reopens at the next start',
  'settings.wordCount': 'Word Count',
  'settings.wordCountDesc': 'Show the word count at the bottom of notes',
  'settings.showPanelOnStart': 'Show Panel on Startup',
  'settings.showPanelOnStartDesc': 'Show the panel also when launched at startup',
  'settings.desktopShortcut': 'Desktop Shortcut',
  'settings.desktopShortcutDesc': 'Create a shortcut on the desktop',
  'settings.createShortcut': 'Create Shortcut',
  'settings.creating': 'Creating…',
  'settings.shortcutCreated': 'Desktop shortcut created successfully!',
  'settings.shortcutFailed': 'Failed to create shortcut',

  'tray.panel': 'Open Panel',
  'tray.newNote': 'New Note',
  'tray.quit': 'Quit',
  'tray.tooltip': 'Varu Notes',

  'about.appName': 'Varu Notes',
  'about.tagline': 'Offline · No upload · Free to use',
  'about.motto': 'Jot it down, let it go',
  'about.checkUpdate': 'Check for Updates',
  'about.checkUpdatePlaceholder': 'Update check coming soon…',
  'about.copyright': '© Varu Notes. All rights reserved.',

  'note.title': 'Note',
  'note.loading': 'Loading…',
  'note.newNote': 'New Note',
  'note.locked': 'Locked (Click to Unlock)',
  'note.unlocked': 'Unlocked (Click to Lock)',
  'note.unpin': 'Unpin',
  'note.pin': 'Pin',
  'note.close': 'Close Window (Esc)',

  'ctx.unlockPosition': 'Unlock Position',
  'ctx.lockPosition': 'Lock Position',
  'ctx.unpin': 'Unpin',
  'ctx.pin': 'Pin Note',
  'ctx.switchToText': 'Switch to Text Mode',
  'ctx.switchToTodo': 'Switch to Todo Mode',
  'ctx.bgColor': 'Background Color',
  'ctx.fontSize': 'Font Size',
  'ctx.fontColor': 'Font Color',
  'ctx.fontFamily': 'Font Family',
  'ctx.copyText': 'Copy Text',
  'ctx.cloneNote': 'Clone Note',
  'ctx.exportText': 'Export as Text',
  'ctx.deleteNote': 'Delete Note',
  'ctx.confirmDelete': 'Click again to confirm',

  'save.saving': 'Saving…',
  'save.saved': 'Saved',
  'save.failed': 'Not saved',
  'save.failedHint': 'Not saved: {cause}. The text stays here; retrying…',

  'dbError.readOnly': 'the database file is read-only',
  'dbError.locked': 'the database is in use by another program',
  'dbError.full': 'the disk is full',
  'dbError.notDatabase': 'the file is damaged or not a notes database',
  'dbError.cannotOpen': 'the database file cannot be opened',
  'dbError.io': 'a disk read or write failed',

  'list.selected': '{count} selected',
  'list.pin': 'Pin',
  'list.unpin': 'Unpin',
  'list.color': 'Color',
  'list.delete': 'Delete',
  'list.cancelSelect': 'Cancel',
  'list.selectAll': 'Select All',
  'list.loading': 'Loading…',
  'list.noMatch': 'No matching notes',
  'list.empty': 'No notes yet',
  'list.noMatchHint': 'No notes found for "{query}". Try a different keyword?',
  'list.emptyHint': 'Click the "New" button to create your first note',
  'list.createNote': 'Create Note',
  'list.dbUnusable': 'The notes database cannot be used',
  'list.dbUnusableHint': 'File: {file}\nCause: {cause}. The file has not been changed.',
  'list.pinned': 'Pinned',
  'list.todo': 'Todo',
  'list.deleteConfirm': 'Delete this note?\nDeleted notes go to Trash and can be restored.',
  'list.changeColor': 'Change Color',
  'list.batchDeleteConfirm': 'Delete {count} notes?\nDeleted notes go to Trash and can be restored.',

  'trash.empty': 'Trash is empty',
  'trash.emptyHint': 'Deleted notes are kept here for a while',
  'trash.noMatch': 'No matching notes in the trash',
  'trash.restore': 'Restore',
  'trash.permanentDelete': 'Delete Permanently',
  'trash.batchRestoreConfirm': 'Restore {count} selected notes?\nThey will return to the main list.',
  'trash.batchDeleteConfirm': 'Permanently delete {count} selected notes?\nThis action cannot be undone!',
  'trash.deletingSoon': 'Will be deleted soon',
  'trash.deleteIn1Day': '1 day until permanent deletion',
  'trash.deleteInDays': '{days} days until permanent deletion',
  'trash.deletedAt': 'Deleted',
  'trash.restoreConfirm': 'Restore this note?\nIt will return to the main list.',
  'trash.permDeleteConfirm': 'Permanently delete this note?\nThis action cannot be undone!',
  'trash.emptyTrash': 'Empty Trash',
  'trash.emptyTrashConfirm': 'Empty trash?\n{count} notes will be permanently deleted. This cannot be undone!',

  'wordCount.chars': '{count} chars',
  'wordCount.words': '{count} words',
  'wordCount.items': '{count} items',

  'todo.allDone': 'All done!',
  'todo.markUndone': 'Mark Undone',
  'todo.markDone': 'Mark Done',
  'todo.removeItem': 'Remove Item',
  'todo.add': 'Add',
  'todo.addPlaceholder': 'Add a todo item…',
  'todo.mode': 'Todo Mode',

  'alert.restoreSuccess': 'Successfully restored {count} notes',
  'alert.restoreFail': 'Restore failed. Please check the file format.',
  'alert.mergeSuccess': 'Successfully merged {count} notes',
  'alert.importFail': 'Import failed. Please check the file format.',
  'alert.saveFailed': 'A note could not be saved: {cause}.\nIts text stays in the note window and saving is retried automatically.',
  'alert.dbUnusable': 'The notes database {file} cannot be used: {cause}.\nThe file has not been changed.',

  'color.yellow': 'Yellow',
  'color.pink': 'Pink',
  'color.green': 'Green',
  'color.blue': 'Blue',
  'color.orange': 'Orange',
  'color.purple': 'Purple',
  'color.white': 'White',
  'color.gray': 'Gray',

  'fontColor.black': 'Black',
  'fontColor.dark': 'Dark Gray',
  'fontColor.red': 'Red',
  'fontColor.blue': 'Blue',
  'fontColor.green': 'Green',
  'fontColor.purple': 'Purple',

  'fontFamily.system': 'System Default',
  'fontFamily.song': 'Songti',
  'fontFamily.hei': 'Heiti',
  'fontFamily.kai': 'Kaiti',
  'fontFamily.fang': 'Fangsong',
  'fontFamily.mono': 'Monospace',

  'dialog.ok': 'OK',
  'dialog.cancel': 'Cancel',
}));

// The further languages are offered but have no texts yet: they show zh-CN.
export const DICTIONARIES: Readonly<Record<string, Dictionary>> = {
  get 'zh-CN'() {
    return zhCN();
  },
  get 'zh-TW'() {
    return zhTW();
  },
  get en() {
    return en();
  },
  ja: {},
  ru: {},
  fr: {},
  ar: {},
  ko: {},
  de: {},
  es: {},
  pt: {},
};

export type TextParams = Readonly<Record<string, string | number>> | null | undefined;

/** Fills the first occurrence of each {name}; values go in literally. */
export function interpolate(text: string, params?: TextParams): string {
  if (!params) return text;
  let result = text;
  for (const [name, value] of Object.entries(params)) {
    const placeholder = `{${name}}`;
    const at = result.indexOf(placeholder);
    if (at < 0) continue;
    // Slicing, not String.replace, so "$&" and the like in a value stay as typed.
    result = result.slice(0, at) + String(value) + result.slice(at + placeholder.length);
  }
  return result;
}

function textIn(dictionary: Dictionary, key: string): string | undefined {
  const text = Object.hasOwn(dictionary, key) ? dictionary[key] : undefined;
  return typeof text === 'string' && text !== '' ? text : undefined;
}

export function lookup(language: string, key: string, params?: TextParams): string {
  const dictionary = Object.hasOwn(DICTIONARIES, language) ? DICTIONARIES[language] : zhCN();
  const text = textIn(dictionary, key) ?? textIn(zhCN(), key) ?? key;
  return interpolate(text, params);
}

export type Translate = (key: string, params?: TextParams) => string;

/** Re-renders the component when the chosen language changes. */
export function useTranslation(): { t: Translate; language: string } {
  const language = useSettingsStore((state) => state.settings.language);
  const t: Translate = (key, params) => lookup(language, key, params);
  return { t, language };
}

/** The same lookup outside a render, in the page's current language. */
export function translate(key: string, params?: TextParams): string {
  return lookup(useSettingsStore.getState().settings.language, key, params);
}
