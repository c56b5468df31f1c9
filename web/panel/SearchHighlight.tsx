import { splitHighlight } from './highlight';

interface Props {
  text: string;
  query: string;
}

/** The text with every occurrence of the query marked. */
export function SearchHighlight({ text, query }: Props) {
  return (
    <>
      {splitHighlight(text, query).map((piece, index) =>
        piece.mark ? <mark key={index} class="search-highlight">{piece.text}</mark> : piece.text,
      )}
    </>
  );
}
