import { useTranslation } from '../shared/i18n';
import type { WordCount } from './noteRules';

interface WordCountBarProps {
  count: WordCount;
  todo: boolean;
}

export function WordCountBar({ count, todo }: WordCountBarProps) {
  const { t } = useTranslation();
  const text = todo
    ? `${t('wordCount.items', { count: count.items })} · ${t('wordCount.chars', { count: count.chars })}`
    : `${t('wordCount.chars', { count: count.chars })} · ${t('wordCount.words', { count: count.words })}`;
  return <div class="word-count-bar">{text}</div>;
}
