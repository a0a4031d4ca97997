// Header and footer codes: &P page, &N pages, &D date, &T time, &A sheet,
// &F file, && a single "&"; any other "&" sequence stays as written.

export interface TokenContext {
  page: number;
  pages: number;
  date: string;
  time: string;
  sheet: string;
  file: string;
}

export function expandTokens(text: string, ctx: TokenContext): string {
  return text.replace(/&([&PNDTAF])/gi, (whole, code: string) => {
    switch (code.toUpperCase()) {
      case '&':
        return '&';
      case 'P':
        return String(ctx.page);
      case 'N':
        return String(ctx.pages);
      case 'D':
        return ctx.date;
      case 'T':
        return ctx.time;
      case 'A':
        return ctx.sheet;
      case 'F':
        return ctx.file;
      default:
        return whole;
    }
  });
}

/** The date and time of one print job in the web view's default locale. */
export function jobClock(now: Date = new Date()): { date: string; time: string } {
  return {
    date: now.toLocaleDateString(undefined, { year: 'numeric', month: 'numeric', day: 'numeric' }),
    time: now.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' }),
  };
}
