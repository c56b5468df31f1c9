// What the store benchmark injects into the real panel page.
export { useNoteStore } from '../web/shared/noteStore';
export { execSql, sql } from '../web/shared/db';
