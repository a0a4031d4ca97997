// The Format Cells dialog of a rule (its differential format): font style,
// underline, strikethrough, font and fill colours, an outline border and a
// number format, with a sample; also the sample the editor and manager show.

import { useState } from 'preact/hooks';
import { useT } from '../views/useStore';
import { t as translate } from '../i18n';
import { Modal } from '../views/dialogs/kit';
import type { Dxf } from './quick';
import { colorField, editDxf, fontStyleOf, isEmptyDxf, outlineOf, rgb, sampleStyle, type FontStyle } from './dxf';

const FONT_STYLES: FontStyle[] = ['regular', 'bold', 'italic', 'boldItalic'];

/** "AaBbCcYyZz" drawn with the format, or "No Format Set". */
export function DxfSample({ dxf, testId }: { dxf: Dxf | undefined; testId?: string }) {
  // No hooks: the manager draws one per rule, a thousand at a time.
  if (isEmptyDxf(dxf)) {
    return (
      <span class="mv-cf-sample mv-cf-sample-none" data-testid={testId}>
        {translate('calc.cf.noFormat')}
      </span>
    );
  }
  return (
    <span class="mv-cf-sample" data-testid={testId} style={sampleStyle(dxf!)}>
      AaBbCcYyZz
    </span>
  );
}

export function DxfDialog({ dxf: start, onOk, onCancel }: { dxf: Dxf; onOk: (dxf: Dxf) => void; onCancel: () => void }) {
  const t = useT();
  const [dxf, setDxf] = useState<Dxf>(start);
  const edit = (change: Parameters<typeof editDxf>[1]) => setDxf((d) => editDxf(d, change));
  const outline = outlineOf(dxf);
  const color = (value: string, label: string, testId: string, onPick: (hex: string) => void, onNone: () => void, noneLabel: string, set: boolean) => (
    <div class="mv-field">
      <span>{t(label)}</span>
      <input type="color" data-testid={testId} aria-label={t(label)} value={value} onInput={(e) => onPick((e.target as HTMLInputElement).value)} />
      <button type="button" disabled={!set} onClick={onNone}>
        {t(noneLabel)}
      </button>
    </div>
  );
  return (
    <Modal
      title={t('calc.cf.formatTitle')}
      onClose={onCancel}
      testId="cf-format"
      footer={
        <>
          <button type="button" data-testid="cf-format-clear" onClick={() => setDxf({})}>
            {t('calc.cf.fmt.clear')}
          </button>
          <button type="button" class="mv-primary" data-testid="cf-format-ok" onClick={() => onOk(dxf)}>
            {t('common.ok')}
          </button>
          <button type="button" onClick={onCancel}>
            {t('common.cancel')}
          </button>
        </>
      }
    >
      <label class="mv-field">
        <span>{t('calc.cf.fmt.fontStyle')}</span>
        <select data-autofocus data-testid="cf-format-style" value={fontStyleOf(dxf)} onChange={(e) => edit({ fontStyle: (e.target as HTMLSelectElement).value as FontStyle })}>
          {FONT_STYLES.map((s) => (
            <option key={s} value={s}>
              {t(`calc.cf.fmt.style.${s}`)}
            </option>
          ))}
        </select>
      </label>
      <label class="mv-check">
        <input type="checkbox" data-testid="cf-format-underline" checked={!!dxf.underline} onChange={(e) => edit({ underline: (e.target as HTMLInputElement).checked })} /> {t('calc.cf.fmt.underline')}
      </label>
      <label class="mv-check">
        <input type="checkbox" data-testid="cf-format-strike" checked={!!dxf.strike} onChange={(e) => edit({ strike: (e.target as HTMLInputElement).checked })} /> {t('calc.cf.fmt.strike')}
      </label>
      {color(colorField(dxf.fontColor, '000000'), 'calc.cf.fmt.fontColor', 'cf-format-font-color', (h) => edit({ fontColor: rgb(h) }), () => edit({ fontColor: null }), 'calc.cf.fmt.automatic', !!dxf.fontColor)}
      {color(colorField(dxf.fill, 'FFFFFF'), 'calc.cf.fmt.fill', 'cf-format-fill', (h) => edit({ fill: rgb(h) }), () => edit({ fill: null }), 'calc.cf.fmt.noColor', !!dxf.fill)}
      <div class="mv-field">
        <span>{t('calc.cf.fmt.border')}</span>
        <select data-testid="cf-format-border" value={outline ? 'outline' : 'none'} onChange={(e) => edit({ outline: (e.target as HTMLSelectElement).value === 'outline' ? (outline ?? rgb('000000')) : null })}>
          <option value="none">{t('calc.cf.fmt.border.none')}</option>
          <option value="outline">{t('calc.cf.fmt.border.outline')}</option>
        </select>
        <input type="color" aria-label={t('calc.cf.fmt.borderColor')} disabled={!outline} value={colorField(outline ?? undefined, '000000')} onInput={(e) => edit({ outline: rgb((e.target as HTMLInputElement).value) })} />
      </div>
      <label class="mv-field">
        <span>{t('calc.cf.fmt.numberFormat')}</span>
        <input data-testid="cf-format-number" value={dxf.numberFormat ?? ''} onInput={(e) => edit({ numberFormat: (e.target as HTMLInputElement).value })} />
      </label>
      <div class="mv-field">
        <span>{t('calc.cf.fmt.preview')}</span>
        <DxfSample dxf={dxf} testId="cf-format-sample" />
      </div>
    </Modal>
  );
}
