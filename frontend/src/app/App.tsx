import { BrowserRouter } from 'react-router';
import { AuthProvider } from '../cloud/AuthProvider';
import { ThemeProvider } from '../theme/ThemeProvider';
import { ConfirmDialogProvider } from './ConfirmDialog';
import { StartupGate } from './StartupGate';

export function App() {
  return (
    <ThemeProvider>
      <AuthProvider>
        <ConfirmDialogProvider>
          <BrowserRouter>
            <StartupGate />
          </BrowserRouter>
        </ConfirmDialogProvider>
      </AuthProvider>
    </ThemeProvider>
  );
}
