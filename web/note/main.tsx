import { render } from 'preact';
import { NoteApp } from './NoteApp';

render(<NoteApp />, document.getElementById('app')!);
